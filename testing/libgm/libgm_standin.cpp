// Stand-in for the national-cryptography library libgm.dll, on OpenSSL's
// SM2, SM3 and SM4. Contracts kept: SM2 ciphertext is raw C1 (65 bytes) +
// C3 (32) + C2; SM4 mode 1 is CBC with PKCS#7 padding; signatures are DER
// SM2 signatures. Pairs of the signing operations: message, signer
// identity (empty: the default identity), and for signing the 32-byte
// private key.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "envelope/libgm.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Error codes of the exports; each export returns 0 on success and one of these otherwise.
enum Code : int {
  kBadArgument = 0x1001,
  kBufferTooSmall = 0x1002,
  kCryptoFailure = 0x1003,
  kBadSignature = 0x1004,
  kBadCiphertext = 0x1005,
};

constexpr uint32_t kCoordinate = 32;
constexpr uint32_t kPointSize = 1 + 2 * kCoordinate;  // 0x04 || X || Y
constexpr uint32_t kDigestSize = 32;
constexpr uint32_t kSm4Block = 16;
// Used when the caller gives an empty signer identity; its 16 bytes exclude the terminating zero.
constexpr char kDefaultIdentity[] = "1234567812345678";

// Binds an OpenSSL free function into unique_ptr so every early return below releases what was
// allocated.
template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using BnCtx = std::unique_ptr<BN_CTX, Deleter<BN_CTX, BN_CTX_free>>;
using Bignum = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;
using Group = std::unique_ptr<EC_GROUP, Deleter<EC_GROUP, EC_GROUP_free>>;
using Point = std::unique_ptr<EC_POINT, Deleter<EC_POINT, EC_POINT_free>>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, Deleter<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using Pkey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using ParamBuilder = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM, OSSL_PARAM_free>>;

using Bytes = std::vector<uint8_t>;

// Hashes the parts in order as one stream; empty parts are skipped, so a null pointer with length
// 0 never reaches EVP_DigestUpdate.
bool Sm3(const std::vector<std::pair<const uint8_t*, size_t>>& parts, uint8_t* out) {
  MdCtx ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sm3(), nullptr) != 1) return false;
  for (const auto& part : parts) {
    if (part.second != 0 && EVP_DigestUpdate(ctx.get(), part.first, part.second) != 1) return false;
  }
  return EVP_DigestFinal_ex(ctx.get(), out, nullptr) == 1;
}

// The SM2 key derivation function: SM3 over Z || counter, counter from 1.
bool Kdf(const uint8_t* z, size_t zSize, uint8_t* out, size_t size) {
  uint8_t block[kDigestSize];
  // Each round appends one 32-byte block; for 40 bytes, counter 1 gives bytes 0 to 31 and counter
  // 2 the first 8 of its block.
  for (uint32_t counter = 1; size > 0; ++counter) {
    uint8_t be[4] = {uint8_t(counter >> 24), uint8_t(counter >> 16), uint8_t(counter >> 8), uint8_t(counter)};
    if (!Sm3({{z, zSize}, {be, 4}}, block)) return false;
    size_t take = size < kDigestSize ? size : kDigestSize;
    std::memcpy(out, block, take);
    out += take;
    size -= take;
  }
  return true;
}

// Each operation builds its own group and BN context; Ok must hold before either is used.
struct Curve {
  Group group{EC_GROUP_new_by_curve_name(NID_sm2)};
  BnCtx ctx{BN_CTX_new()};
  bool Ok() const { return group && ctx; }
};

Point ReadPoint(const Curve& curve, const uint8_t* encoded, size_t size) {
  Point point(EC_POINT_new(curve.group.get()));
  // oct2point fails for an encoding that is not a point on the curve; callers report that as a bad
  // argument or a bad ciphertext.
  if (!point || EC_POINT_oct2point(curve.group.get(), point.get(), encoded, size, curve.ctx.get()) != 1) {
    return nullptr;
  }
  return point;
}

// x2 || y2 of the shared point, 64 bytes.
bool SharedCoordinates(const Curve& curve, const EC_POINT* point, uint8_t* out) {
  Bignum x(BN_new()), y(BN_new());
  if (!x || !y) return false;
  if (EC_POINT_get_affine_coordinates(curve.group.get(), point, x.get(), y.get(), curve.ctx.get()) != 1) return false;
  // binpad left-pads with zeros, so a coordinate with leading zero bytes still fills exactly 32
  // bytes.
  return BN_bn2binpad(x.get(), out, kCoordinate) == kCoordinate &&
         BN_bn2binpad(y.get(), out + kCoordinate, kCoordinate) == kCoordinate;
}

int Sm2Encrypt(const uint8_t* publicKey, uint32_t publicKeyLen, const uint8_t* in, uint32_t inLen, uint8_t* out) {
  // The public key is X || Y without the 0x04 prefix, which the next lines add.
  if (publicKeyLen != 2 * kCoordinate) return kBadArgument;
  Curve curve;
  if (!curve.Ok()) return kCryptoFailure;
  uint8_t encoded[kPointSize] = {0x04};
  std::memcpy(encoded + 1, publicKey, publicKeyLen);
  Point recipient = ReadPoint(curve, encoded, sizeof encoded);
  if (!recipient) return kBadArgument;
  const BIGNUM* order = EC_GROUP_get0_order(curve.group.get());
  Bignum k(BN_new());
  Point c1(EC_POINT_new(curve.group.get())), shared(EC_POINT_new(curve.group.get()));
  if (!k || !c1 || !shared) return kCryptoFailure;
  Bytes mask(inLen);
  uint8_t xy[2 * kCoordinate];
  // Picks a random k below the group order, skipping zero, and derives C1 = kG and the shared
  // point kP, whose coordinates seed the mask.
  for (;;) {
    if (BN_priv_rand_range(k.get(), order) != 1) return kCryptoFailure;
    if (BN_is_zero(k.get())) continue;
    if (EC_POINT_mul(curve.group.get(), c1.get(), k.get(), nullptr, nullptr, curve.ctx.get()) != 1 ||
        EC_POINT_mul(curve.group.get(), shared.get(), nullptr, recipient.get(), k.get(), curve.ctx.get()) != 1 ||
        !SharedCoordinates(curve, shared.get(), xy) || !Kdf(xy, sizeof xy, mask.data(), mask.size())) {
      return kCryptoFailure;
    }
    // An all-zero mask would leave C2 equal to the plaintext, so a new k is drawn; empty input
    // starts false, so it never loops.
    bool allZero = inLen > 0;
    for (uint8_t b : mask) allZero = allZero && b == 0;
    if (!allZero) break;
  }
  // out receives C1 (65 bytes, offsets 0 to 64), then C3 (32 bytes, 65 to 96), then C2 from offset
  // 97; libgm_sm2_encrypt has checked that out is large enough.
  if (EC_POINT_point2oct(curve.group.get(), c1.get(), POINT_CONVERSION_UNCOMPRESSED, out, kPointSize,
                         curve.ctx.get()) != kPointSize) {
    return kCryptoFailure;
  }
  if (!Sm3({{xy, kCoordinate}, {in, inLen}, {xy + kCoordinate, kCoordinate}}, out + kPointSize)) return kCryptoFailure;
  uint8_t* c2 = out + kPointSize + kDigestSize;
  for (uint32_t i = 0; i < inLen; ++i) c2[i] = in[i] ^ mask[i];
  return 0;
}

int Sm2Decrypt(const uint8_t* privateKey, uint32_t privateKeyLen, const uint8_t* in, uint32_t inLen, uint8_t* out) {
  if (privateKey == nullptr || privateKeyLen != kCoordinate) return kBadArgument;
  Curve curve;
  if (!curve.Ok()) return kCryptoFailure;
  // libgm_sm2_decrypt has already ensured at least 97 bytes, so C1 and C3 are present.
  Point c1 = ReadPoint(curve, in, kPointSize);
  Bignum d(BN_bin2bn(privateKey, static_cast<int>(privateKeyLen), nullptr));
  Point shared(EC_POINT_new(curve.group.get()));
  // A C1 that is not a curve point counts as a bad ciphertext rather than a crypto failure.
  if (!c1) return kBadCiphertext;
  if (!d || !shared) return kCryptoFailure;
  uint8_t xy[2 * kCoordinate];
  const uint32_t plainLen = inLen - kPointSize - kDigestSize;
  Bytes plain(plainLen);
  // d times C1 equals k times the recipient's point, so encryption's coordinates and mask come out
  // again; the mask lands in plain and is then XORed with C2.
  if (EC_POINT_mul(curve.group.get(), shared.get(), nullptr, c1.get(), d.get(), curve.ctx.get()) != 1 ||
      !SharedCoordinates(curve, shared.get(), xy) || !Kdf(xy, sizeof xy, plain.data(), plainLen)) {
    return kCryptoFailure;
  }
  const uint8_t* c2 = in + kPointSize + kDigestSize;
  for (uint32_t i = 0; i < plainLen; ++i) plain[i] ^= c2[i];
  uint8_t check[kDigestSize];
  if (!Sm3({{xy, kCoordinate}, {plain.data(), plainLen}, {xy + kCoordinate, kCoordinate}}, check)) {
    return kCryptoFailure;
  }
  // C3 is compared before anything is copied, so out is untouched when the key or the ciphertext
  // is wrong.
  if (std::memcmp(check, in + kPointSize, kDigestSize) != 0) return kBadCiphertext;
  // Skipping the copy for empty plaintext lets out be null then.
  if (plainLen != 0) std::memcpy(out, plain.data(), plainLen);
  return 0;
}

// An SM2 key as an EVP_PKEY: the public point, and the private scalar when given.
Pkey MakeSm2Key(const uint8_t* publicKey, uint32_t publicKeyLen, const uint8_t* privateKey, uint32_t privateKeyLen) {
  // Same X || Y layout as Sm2Encrypt; the optional private scalar decides whether a key pair or
  // only a public key is built.
  if (publicKeyLen != 2 * kCoordinate) return nullptr;
  uint8_t encoded[kPointSize] = {0x04};
  std::memcpy(encoded + 1, publicKey, publicKeyLen);
  ParamBuilder builder(OSSL_PARAM_BLD_new());
  Bignum d(privateKey ? BN_bin2bn(privateKey, static_cast<int>(privateKeyLen), nullptr) : nullptr);
  if (!builder || (privateKey && !d)) return nullptr;
  if (OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, SN_sm2, 0) != 1 ||
      OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, encoded, sizeof encoded) != 1 ||
      (d && OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, d.get()) != 1)) {
    return nullptr;
  }
  Params params(OSSL_PARAM_BLD_to_param(builder.get()));
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "SM2", nullptr));
  EVP_PKEY* key = nullptr;
  // The selection follows whether d was parsed: EVP_PKEY_KEYPAIR for signing, EVP_PKEY_PUBLIC_KEY
  // for verifying.
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &key, d ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params.get()) != 1) {
    return nullptr;
  }
  return Pkey(key);
}

// A digest context set up for SM2 with the signer identity. The key
// context stays ours: the digest context does not free one given to it.
struct Sm2Digest {
  // Declared before md so it is destroyed after md, which still refers to it through
  // EVP_MD_CTX_set_pkey_ctx.
  PkeyCtx keyContext;
  MdCtx md;
};

bool InitSm2Digest(EVP_PKEY* key, const uint8_t* id, uint32_t idLen, bool signing, Sm2Digest* digest) {
  digest->md.reset(EVP_MD_CTX_new());
  digest->keyContext.reset(EVP_PKEY_CTX_new(key, nullptr));
  if (!digest->md || !digest->keyContext) return false;
  // An empty identity means the default one, so signer and verifier agree without either passing
  // it.
  if (idLen == 0) {
    id = reinterpret_cast<const uint8_t*>(kDefaultIdentity);
    idLen = sizeof kDefaultIdentity - 1;
  }
  if (EVP_PKEY_CTX_set1_id(digest->keyContext.get(), id, idLen) <= 0) return false;
  // Attaching the key context that carries the identity makes the Init call below use that
  // identity for the SM2 digest.
  EVP_MD_CTX_set_pkey_ctx(digest->md.get(), digest->keyContext.get());
  int ok = signing ? EVP_DigestSignInit(digest->md.get(), nullptr, EVP_sm3(), nullptr, key)
                   : EVP_DigestVerifyInit(digest->md.get(), nullptr, EVP_sm3(), nullptr, key);
  return ok == 1;
}

int Sm4(bool encrypt, const uint8_t* key, uint32_t keyLen, const uint8_t* in, uint32_t inLen, uint8_t* out,
        uint32_t* outLen, const uint8_t* iv, uint32_t ivLen, int mode) {
  // Only mode 1 (CBC) is supported, with a 16-byte key and IV; a null input is allowed only with
  // zero length.
  if (key == nullptr || keyLen != kSm4Block || iv == nullptr || ivLen != kSm4Block || mode != 1 ||
      outLen == nullptr || (in == nullptr && inLen != 0)) {
    return kBadArgument;
  }
  // CBC with PKCS#7 padding always yields whole blocks, so other lengths are rejected before any
  // work.
  if (!encrypt && (inLen == 0 || inLen % kSm4Block != 0)) return kBadCiphertext;
  // Encryption adds 1 to 16 padding bytes: 20 bytes give (1 + 1) * 16 = 32 and 32 bytes give 48;
  // the extra block of buffer leaves room for what EVP_CipherUpdate may write.
  const uint32_t bound = encrypt ? (inLen / kSm4Block + 1) * kSm4Block : inLen;
  Bytes buffer(bound + kSm4Block);
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  int first = 0, last = 0;
  if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_sm4_cbc(), nullptr, key, iv, encrypt ? 1 : 0) != 1 ||
      EVP_CipherUpdate(ctx.get(), buffer.data(), &first, in, static_cast<int>(inLen)) != 1) {
    return kCryptoFailure;
  }
  // On decryption a failing final step means the padding did not check out, hence kBadCiphertext.
  if (EVP_CipherFinal_ex(ctx.get(), buffer.data() + first, &last) != 1) {
    return encrypt ? kCryptoFailure : kBadCiphertext;
  }
  const uint32_t produced = static_cast<uint32_t>(first + last);
  // The size check comes after the work, and *outLen is left unchanged when out is missing or too
  // small.
  if (out == nullptr || *outLen < produced) return kBufferTooSmall;
  if (produced != 0) std::memcpy(out, buffer.data(), produced);
  *outLen = produced;
  return 0;
}

}  // namespace

extern "C" {

int libgm_sm3_digest(const uint8_t* data, uint32_t dataLen, uint8_t* digest, uint32_t* digestLen) {
  if (digestLen == nullptr) return kBadArgument;
  // All-null, all-zero arguments are a size query that only reports 32.
  if (data == nullptr && dataLen == 0 && digest == nullptr && *digestLen == 0) {
    *digestLen = kDigestSize;
    return 0;
  }
  if ((data == nullptr && dataLen != 0) || digest == nullptr) return kBadArgument;
  if (*digestLen < kDigestSize) return kBufferTooSmall;
  if (!Sm3({{data, dataLen}}, digest)) return kCryptoFailure;
  *digestLen = kDigestSize;
  return 0;
}

int libgm_sm4_encrypt(const uint8_t* key, uint32_t keyLen, const uint8_t* in, uint32_t inLen, uint8_t* out,
                      uint32_t* outLen, const uint8_t* iv, uint32_t ivLen, int mode) {
  return Sm4(true, key, keyLen, in, inLen, out, outLen, iv, ivLen, mode);
}

int libgm_sm4_decrypt(const uint8_t* key, uint32_t keyLen, const uint8_t* in, uint32_t inLen, uint8_t* out,
                      uint32_t* outLen, const uint8_t* iv, uint32_t ivLen, int mode) {
  return Sm4(false, key, keyLen, in, inLen, out, outLen, iv, ivLen, mode);
}

int libgm_sm2_sign(const uint8_t* publicKey, uint32_t publicKeyLen, const uint8_t* p1, uint32_t l1,
                   const uint8_t* p2, uint32_t l2, const uint8_t* p3, uint32_t l3, uint8_t* signature,
                   uint32_t* signatureLen) {
  // p1 is the message, p2 the signer identity and p3 the 32-byte private scalar; the public key is
  // needed too, to build the key pair.
  if (publicKey == nullptr || p3 == nullptr || l3 != kCoordinate || signature == nullptr ||
      signatureLen == nullptr || (p1 == nullptr && l1 != 0) || (p2 == nullptr && l2 != 0)) {
    return kBadArgument;
  }
  Pkey key = MakeSm2Key(publicKey, publicKeyLen, p3, l3);
  if (!key) return kBadArgument;
  Sm2Digest digest;
  size_t size = 0;
  // A null buffer asks for the maximum signature size; the second call sets size to the DER
  // signature's actual length, which can be shorter.
  if (!InitSm2Digest(key.get(), p2, l2, true, &digest) || EVP_DigestSign(digest.md.get(), nullptr, &size, p1, l1) != 1) {
    return kCryptoFailure;
  }
  Bytes buffer(size);
  if (EVP_DigestSign(digest.md.get(), buffer.data(), &size, p1, l1) != 1) return kCryptoFailure;
  // The caller's capacity is checked against the real length only after signing, so signature
  // stays untouched when it is too small.
  if (*signatureLen < size) return kBufferTooSmall;
  std::memcpy(signature, buffer.data(), size);
  *signatureLen = static_cast<uint32_t>(size);
  return 0;
}

int libgm_sm2_verify(const uint8_t* publicKey, uint32_t publicKeyLen, const uint8_t* p1, uint32_t l1,
                     const uint8_t* p2, uint32_t l2, const uint8_t* signature, uint32_t signatureLen) {
  if (publicKey == nullptr || (p1 == nullptr && l1 != 0) || (p2 == nullptr && l2 != 0) ||
      (signature == nullptr && signatureLen != 0)) {
    return kBadArgument;
  }
  Pkey key = MakeSm2Key(publicKey, publicKeyLen, nullptr, 0);
  if (!key) return kBadArgument;
  Sm2Digest digest;
  if (!InitSm2Digest(key.get(), p2, l2, false, &digest)) return kCryptoFailure;
  // Any verification failure, including a malformed DER signature, is reported as kBadSignature.
  return EVP_DigestVerify(digest.md.get(), signature, signatureLen, p1, l1) == 1 ? 0 : kBadSignature;
}

int libgm_sm2_encrypt(const uint8_t* publicKey, uint32_t publicKeyLen, const uint8_t* in, uint32_t inLen,
                      uint8_t* out, uint32_t* outLen) {
  if (publicKey == nullptr || out == nullptr || outLen == nullptr || (in == nullptr && inLen != 0)) {
    return kBadArgument;
  }
  // Counted in 64 bits so a huge inLen cannot wrap; 10 bytes of plaintext need 10 + 65 + 32 = 107.
  const uint64_t needed = uint64_t{inLen} + kPointSize + kDigestSize;
  if (*outLen < needed) return kBufferTooSmall;
  int rc = Sm2Encrypt(publicKey, publicKeyLen, in, inLen, out);
  if (rc == 0) *outLen = static_cast<uint32_t>(needed);
  return rc;
}

int libgm_sm2_decrypt(const uint8_t* privateKey, uint32_t privateKeyLen, const uint8_t* in, uint32_t inLen,
                      uint8_t* out, uint32_t* outLen) {
  // Anything shorter than C1 plus C3 (97 bytes) is rejected here, which keeps the subtraction
  // below from wrapping.
  if (in == nullptr || outLen == nullptr || inLen < kPointSize + kDigestSize) return kBadArgument;
  const uint32_t plainLen = inLen - kPointSize - kDigestSize;
  // out may be null only when the plaintext is empty.
  if (*outLen < plainLen || (out == nullptr && plainLen != 0)) return kBufferTooSmall;
  int rc = Sm2Decrypt(privateKey, privateKeyLen, in, inLen, out);
  if (rc == 0) *outLen = plainLen;
  return rc;
}

}  // extern "C"
