// The nine exports. The library keeps no state between calls; temporary
// copies live in vectors that are freed on every path.
#include "envelope/quillon.h"

#include <cstring>
#include <vector>

#include "common/hex.h"
#include "common/secure_random.h"
#include "envelope/builtin_keys.h"
#include "envelope/envelope_format.h"
#include "envelope/libgm.h"

namespace {

using quillon::kBuiltinPrivateKey;
using quillon::kBuiltinPublicKey;
using quillon::kPrivateKeySize;
using quillon::kPublicKeySize;

// Failures found here return -1, while non-zero codes from libgm pass through unchanged.
constexpr int kFailure = -1;
constexpr int kSm4Mode = 1;
constexpr uint32_t kHexReserve = 10;   // hexadecimal outputs reserve this beyond 2 * binary
// The binary signature buffer is l3 plus this many bytes, and the hex size reported to callers is
// derived from it.
constexpr uint32_t kSignatureSlack = 128;
// This equals 2*4+10: required is 2*body+18, which is 2*Total()+10, the same reserve that
// kHexReserve gives the other hex outputs.
constexpr uint32_t kEnvelopeReserve = 18;

using Bytes = std::vector<uint8_t>;

// A null pointer or a zero length selects the built-in public key.
Bytes ChoosePublicKey(const uint8_t* key, uint32_t size) {
  // The caller's key is copied and passed to libgm with the caller's length; only the fallback has
  // the fixed 64-byte size.
  if (key != nullptr && size != 0) return Bytes(key, key + size);
  return Bytes(kBuiltinPublicKey, kBuiltinPublicKey + kPublicKeySize);
}

Bytes DecodeHex(const char* text, uint32_t digits) {
  // Callers reject an odd digit count first, so the byte count is exact.
  Bytes bytes(digits / 2);
  zel::HexDecodeLenient(text, digits, bytes.data());
  return bytes;
}

// Key bytes lie in 0-99, a range outside callers rely on. Rejecting the
// values 200-255 keeps every residue equally likely.
bool FillKeyBytes(uint8_t* out, uint32_t count) {
  uint8_t pool[64];
  uint32_t filled = 0;
  while (filled < count) {
    if (!zel::FillSecureRandom(pool, sizeof pool)) return false;
    for (size_t i = 0; i < sizeof pool && filled < count; ++i) {
      // Values 0-199 are accepted and 200-255 are dropped, so each result 0-99 comes from exactly
      // two values; on average about 78% of the pool is used, and the loop refills until count
      // bytes are filled.
      if (pool[i] < 200) out[filled++] = static_cast<uint8_t>(pool[i] % 100);
    }
  }
  return true;
}

int ExportKey(const uint8_t* key, uint32_t keySize, uint8_t* out, uint32_t* outLen, int keyType) {
  if (keyType != QUILLON_KEY_TYPE_SM2 || outLen == nullptr) return kFailure;
  // A null buffer or too small a capacity still returns 0 and reports only the size, so the caller
  // has to compare *outLen with what it passed.
  if (out != nullptr && *outLen >= keySize) std::memcpy(out, key, keySize);
  *outLen = keySize;
  return 0;
}

int DigestSize(uint32_t* size) {
  *size = 0;
  // This uses libgm's size-only form: no data, no buffer and a length of 0.
  return libgm_sm3_digest(nullptr, 0, nullptr, size);
}

// Seals into `envelope` (sizes.Total() bytes) once the key is chosen.
int SealEnvelope(const Bytes& publicKey, const Bytes& key, const uint8_t* data, uint32_t dataLen,
                 const quillon::EnvelopeSizes& sizes, uint8_t* envelope) {
  uint32_t k = sizes.keyElement;
  // Each libgm output length starts as the capacity expected by sizes and is compared with it
  // after all three calls.
  int rc = libgm_sm2_encrypt(publicKey.data(), static_cast<uint32_t>(publicKey.size()), key.data(),
                             static_cast<uint32_t>(key.size()), quillon::KeyElementAt(sizes, envelope), &k);
  if (rc != 0) return rc;
  uint32_t c = sizes.dataElement;
  rc = libgm_sm4_encrypt(key.data(), static_cast<uint32_t>(key.size()), data, dataLen,
                         quillon::DataElementAt(sizes, envelope), &c, key.data(),
                         static_cast<uint32_t>(key.size()), kSm4Mode);
  if (rc != 0) return rc;
  uint32_t h = sizes.digest;
  rc = libgm_sm3_digest(data, dataLen, quillon::DigestElementAt(sizes, envelope), &h);
  if (rc != 0) return rc;
  // The framing was sized from the expected lengths; anything else would
  // describe bytes that are not there.
  if (k != sizes.keyElement || c != sizes.dataElement || h != sizes.digest) return kFailure;
  quillon::WriteEnvelopeFraming(sizes, envelope);
  return 0;
}

int OpenEnvelope(const uint8_t* privateKey, uint32_t privateKeyLen, const quillon::EnvelopeView& view,
                 uint32_t capacity, uint8_t* data, uint32_t* dataLen) {
  // ParseEnvelope has already ensured keyElementSize is at least kSm2Overhead, so this size cannot
  // wrap.
  Bytes key(view.keyElementSize - quillon::kSm2Overhead);
  uint32_t keyLen = static_cast<uint32_t>(key.size());
  int rc = libgm_sm2_decrypt(privateKey, privateKeyLen, view.keyElement, view.keyElementSize, key.data(),
                             &keyLen);
  if (rc != 0) return rc;
  // The capacity is the caller's hex envelope length, which gmEnvelopeUnpacked has already checked
  // against *dataLen.
  uint32_t plainLen = capacity;
  rc = libgm_sm4_decrypt(key.data(), keyLen, view.dataElement, view.dataElementSize, data, &plainLen,
                         key.data(), keyLen, kSm4Mode);
  if (rc != 0) return rc;
  uint32_t h = 0;
  rc = DigestSize(&h);
  if (rc != 0) return rc;
  // The digest length in the envelope must match what SM3 produces, before any digest buffer is
  // sized from it.
  if (h != view.digestSize) return kFailure;
  Bytes digest(h);
  rc = libgm_sm3_digest(data, plainLen, digest.data(), &h);
  if (rc != 0) return rc;
  if (h != view.digestSize || std::memcmp(digest.data(), view.digest, h) != 0) return kFailure;
  *dataLen = plainLen;
  return 0;
}

// No exception may leave an export; an allocation failure is our failure.
template <typename Body>
int Guarded(Body body) noexcept {
  try {
    // Each export runs its body inside this wrapper, so a failed vector allocation becomes -1 and
    // never an exception crossing the C boundary.
    return body();
  } catch (...) {
    return kFailure;
  }
}

}  // namespace

extern "C" {

int genSymmetricKey(uint8_t* key, uint32_t count, int /*unused*/) {
  // A zero count with a null pointer succeeds without drawing any random bytes.
  if (count != 0 && key == nullptr) return kFailure;
  return FillKeyBytes(key, count) ? 0 : kFailure;
}

int getAsymmetricalPublicKey(uint8_t* key, uint32_t* keyLen, int keyType) {
  return ExportKey(kBuiltinPublicKey, kPublicKeySize, key, keyLen, keyType);
}

int getAsymmetricalPrivateKey(uint8_t* key, uint32_t* keyLen, int keyType) {
  return ExportKey(kBuiltinPrivateKey, kPrivateKeySize, key, keyLen, keyType);
}

int gmEnvelopePacked(const uint8_t* publicKey, uint32_t publicKeyLen, const uint8_t* symmetricKey,
                     uint32_t symmetricKeyLen, const uint8_t* data, uint32_t dataLen, char* envelope,
                     uint32_t* envelopeLen) {
  return Guarded([&] {
    // An empty payload may be null only when its length is 0.
    if (envelopeLen == nullptr || (data == nullptr && dataLen != 0)) return kFailure;
    // A key given with a zero length counts as no key, and a 16-byte key is generated instead.
    const bool ownKey = symmetricKey != nullptr && symmetricKeyLen != 0;
    const uint32_t keySize = ownKey ? symmetricKeyLen : quillon::kGeneratedKeySize;
    uint32_t digestSize = 0;
    int rc = DigestSize(&digestSize);
    if (rc != 0) return rc;
    quillon::EnvelopeSizes sizes;
    if (!quillon::ComputeEnvelopeSizes(keySize, dataLen, digestSize, &sizes)) return kFailure;
    // Example: a generated key and 20 data bytes give body 187, so 392 is required while 382 hex
    // digits are written.
    const uint32_t required = 2 * sizes.body + kEnvelopeReserve;
    // A null buffer or a short capacity is a size query: it returns 0 with the required length and
    // no envelope.
    if (envelope == nullptr || *envelopeLen < required) {
      *envelopeLen = required;
      return 0;
    }
    Bytes chosenPublicKey = ChoosePublicKey(publicKey, publicKeyLen);
    Bytes key(keySize);
    if (ownKey) {
      std::memcpy(key.data(), symmetricKey, keySize);
    } else if (genSymmetricKey(key.data(), keySize, 40) != 0) {
      return kFailure;
    }
    Bytes binary(sizes.Total());
    rc = SealEnvelope(chosenPublicKey, key, data, dataLen, sizes, binary.data());
    if (rc != 0) return rc;
    zel::HexEncodeTo(binary.data(), binary.size(), envelope);
    *envelopeLen = 2 * sizes.Total();
    return 0;
  });
}

int gmEnvelopeUnpacked(const uint8_t* privateKey, uint32_t privateKeyLen, const char* envelope,
                       uint32_t envelopeLen, uint8_t* data, uint32_t* dataLen) {
  return Guarded([&] {
    if (dataLen == nullptr || (envelope == nullptr && envelopeLen != 0)) return kFailure;
    // The capacity asked for is the hex length, which always exceeds the plaintext that the
    // envelope can hold.
    if (data == nullptr || *dataLen < envelopeLen) {
      *dataLen = envelopeLen;
      return 0;
    }
    // Odd lengths are rejected only after the size-query path, so a size query with an odd length
    // still succeeds.
    if (envelopeLen % 2 != 0) return kFailure;
    Bytes binary = DecodeHex(envelope, envelopeLen);
    quillon::EnvelopeView view;
    if (quillon::ParseEnvelope(binary.data(), binary.size(), &view) != quillon::ParseResult::kOk) {
      return kFailure;
    }
    return OpenEnvelope(privateKey, privateKeyLen, view, envelopeLen, data, dataLen);
  });
}

int gmPublicKeyEncrypt(const uint8_t* publicKey, uint32_t publicKeyLen, const uint8_t* plain,
                       uint32_t plainLen, char* cipher, uint32_t* cipherLen) {
  return Guarded([&] {
    // The cap keeps 2*(plainLen+97)+10 within 32 bits: at 0x7FFFFF00 it comes to 0xFFFFFECC.
    if (cipherLen == nullptr || plainLen > 0x7FFFFF00u) return kFailure;
    const uint32_t binarySize = plainLen + quillon::kSm2Overhead;
    if (cipher == nullptr) {
      *cipherLen = 2 * binarySize + kHexReserve;
      return 0;
    }
    Bytes chosenPublicKey = ChoosePublicKey(publicKey, publicKeyLen);
    Bytes binary(binarySize);
    uint32_t produced = binarySize;
    int rc = libgm_sm2_encrypt(chosenPublicKey.data(), static_cast<uint32_t>(chosenPublicKey.size()), plain,
                               plainLen, binary.data(), &produced);
    if (rc != 0) return rc;
    // A library claiming more than the buffer holds is treated as a failure, not encoded.
    if (produced > binarySize) return kFailure;
    zel::HexEncodeTo(binary.data(), produced, cipher);
    *cipherLen = 2 * produced;
    return 0;
  });
}

int gmPrivateKeyDecrypt(const uint8_t* privateKey, uint32_t privateKeyLen, const char* cipher,
                        uint32_t cipherLen, uint8_t* plain, uint32_t* plainLen) {
  return Guarded([&] {
    // The parity check comes first, so an odd length fails even for a size query.
    if (cipherLen % 2 != 0) return kFailure;
    if (plainLen == nullptr || (cipher == nullptr && cipherLen != 0)) return kFailure;
    if (plain == nullptr) {
      *plainLen = cipherLen / 2;
      return 0;
    }
    Bytes binary = DecodeHex(cipher, cipherLen);
    // *plainLen goes in as the caller's capacity and comes back as the length libgm produced.
    return libgm_sm2_decrypt(privateKey, privateKeyLen, binary.data(), static_cast<uint32_t>(binary.size()),
                             plain, plainLen);
  });
}

int gmSign(const uint8_t* publicKey, uint32_t publicKeyLen, const uint8_t* p1, uint32_t l1,
           const uint8_t* p2, uint32_t l2, const uint8_t* p3, uint32_t l3, char* signature,
           uint32_t* signatureLen) {
  return Guarded([&] {
    // With the 128-byte slack, 2*(l3+128)+10 at the cap is 0xFFFFFF0A, still within 32 bits.
    if (signatureLen == nullptr || l3 > 0x7FFFFF00u) return kFailure;
    const uint32_t binarySize = l3 + kSignatureSlack;
    if (signature == nullptr) {
      *signatureLen = 2 * binarySize + kHexReserve;
      return 0;
    }
    Bytes chosenPublicKey = ChoosePublicKey(publicKey, publicKeyLen);
    Bytes binary(binarySize);
    uint32_t produced = binarySize;
    int rc = libgm_sm2_sign(chosenPublicKey.data(), static_cast<uint32_t>(chosenPublicKey.size()), p1, l1, p2,
                            l2, p3, l3, binary.data(), &produced);
    if (rc != 0) return rc;
    if (produced > binarySize) return kFailure;
    zel::HexEncodeTo(binary.data(), produced, signature);
    *signatureLen = 2 * produced;
    return 0;
  });
}

int gmVerify(const uint8_t* publicKey, uint32_t publicKeyLen, const uint8_t* p1, uint32_t l1,
             const uint8_t* p2, uint32_t l2, const char* signature, uint32_t signatureLen) {
  return Guarded([&] {
    Bytes chosenPublicKey = ChoosePublicKey(publicKey, publicKeyLen);
    // The key is chosen before the input checks, so a bad signature argument still costs one key
    // copy.
    if (signatureLen % 2 != 0 || (signature == nullptr && signatureLen != 0)) return kFailure;
    Bytes binary = DecodeHex(signature, signatureLen);
    return libgm_sm2_verify(chosenPublicKey.data(), static_cast<uint32_t>(chosenPublicKey.size()), p1, l1, p2,
                            l2, binary.data(), static_cast<uint32_t>(binary.size()));
  });
}

}  // extern "C"
