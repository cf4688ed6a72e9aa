/* Quillon.dll: SM2 signatures and encryption and the SM2/SM4/SM3 digital
   envelope as hexadecimal text. Every buffer belongs to the caller; a null
   output buffer asks for the capacity a real call needs. Results: 0, -1 for
   a failure found here, or libgm's own code unchanged. */
#ifndef ZEL_ENVELOPE_QUILLON_H
#define ZEL_ENVELOPE_QUILLON_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { QUILLON_KEY_TYPE_SM2 = 20 };

int genSymmetricKey(uint8_t* key, uint32_t count, int unused);
int getAsymmetricalPublicKey(uint8_t* key, uint32_t* keyLen, int keyType);
int getAsymmetricalPrivateKey(uint8_t* key, uint32_t* keyLen, int keyType);
int gmEnvelopePacked(const uint8_t* publicKey, uint32_t publicKeyLen, const uint8_t* symmetricKey,
                     uint32_t symmetricKeyLen, const uint8_t* data, uint32_t dataLen, char* envelope,
                     uint32_t* envelopeLen);
int gmEnvelopeUnpacked(const uint8_t* privateKey, uint32_t privateKeyLen, const char* envelope,
                       uint32_t envelopeLen, uint8_t* data, uint32_t* dataLen);
int gmPublicKeyEncrypt(const uint8_t* publicKey, uint32_t publicKeyLen, const uint8_t* plain,
                       uint32_t plainLen, char* cipher, uint32_t* cipherLen);
int gmPrivateKeyDecrypt(const uint8_t* privateKey, uint32_t privateKeyLen, const char* cipher,
                        uint32_t cipherLen, uint8_t* plain, uint32_t* plainLen);
int gmSign(const uint8_t* publicKey, uint32_t publicKeyLen, const uint8_t* p1, uint32_t l1,
           const uint8_t* p2, uint32_t l2, const uint8_t* p3, uint32_t l3, char* signature,
           uint32_t* signatureLen);
int gmVerify(const uint8_t* publicKey, uint32_t publicKeyLen, const uint8_t* p1, uint32_t l1,
             const uint8_t* p2, uint32_t l2, const char* signature, uint32_t signatureLen);

#ifdef __cplusplus
}
#endif

#endif
