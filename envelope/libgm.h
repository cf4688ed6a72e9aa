/* The national-cryptography library libgm.dll, as this library uses it.
   It is imported by ordinal only (libgm.def); the names here are ours.
   Every operation returns 0 on success and its own non-zero code on
   failure; every output length is capacity on entry, produced length on
   return. */
#ifndef ZEL_ENVELOPE_LIBGM_H
#define ZEL_ENVELOPE_LIBGM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Ordinal 1. With no data, no buffer and a length of 0 it only stores the
   digest length. */
int libgm_sm3_digest(const uint8_t* data, uint32_t dataLen, uint8_t* digest, uint32_t* digestLen);

/* Ordinals 4 and 5. Mode 1 is the only mode used. */
int libgm_sm4_encrypt(const uint8_t* key, uint32_t keyLen, const uint8_t* in, uint32_t inLen,
                      uint8_t* out, uint32_t* outLen, const uint8_t* iv, uint32_t ivLen, int mode);
int libgm_sm4_decrypt(const uint8_t* key, uint32_t keyLen, const uint8_t* in, uint32_t inLen,
                      uint8_t* out, uint32_t* outLen, const uint8_t* iv, uint32_t ivLen, int mode);

/* Ordinals 9 and 10. The roles of the pairs are the library's own. */
int libgm_sm2_sign(const uint8_t* publicKey, uint32_t publicKeyLen, const uint8_t* p1, uint32_t l1,
                   const uint8_t* p2, uint32_t l2, const uint8_t* p3, uint32_t l3, uint8_t* signature,
                   uint32_t* signatureLen);
int libgm_sm2_verify(const uint8_t* publicKey, uint32_t publicKeyLen, const uint8_t* p1, uint32_t l1,
                     const uint8_t* p2, uint32_t l2, const uint8_t* signature, uint32_t signatureLen);

/* Ordinals 11 and 12: the ciphertext is exactly 97 bytes longer than the
   plaintext. */
int libgm_sm2_encrypt(const uint8_t* publicKey, uint32_t publicKeyLen, const uint8_t* in,
                      uint32_t inLen, uint8_t* out, uint32_t* outLen);
int libgm_sm2_decrypt(const uint8_t* privateKey, uint32_t privateKeyLen, const uint8_t* in,
                      uint32_t inLen, uint8_t* out, uint32_t* outLen);

#ifdef __cplusplus
}
#endif

#endif
