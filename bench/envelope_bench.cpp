// Quillon's envelope against the same work done with OpenSSL directly: an
// SM2 encryption of the symmetric key, SM4-CBC over the data and an SM3
// digest of it to seal; the reverse to open. Both start from the raw key
// bytes, as Quillon's callers hand them in.
//
//   envelope_bench
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "envelope/quillon.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Lets each unique_ptr below free its OpenSSL object through that type's own free function, so
// every return from the helpers releases whatever was created up to that point.
template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, Deleter<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>>;
using ParamBuilder = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM, OSSL_PARAM_free>>;
using Bignum = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;

// SM4 takes a 128-bit key, so the envelope key is 16 random bytes.
constexpr size_t kSymmetricKeySize = 16;
// Every SM4-CBC call, in seal and in open, uses this same IV, so RawOpen deciphers what RawSeal
// produced.
const uint8_t kIv[16] = {};

// The SM2 key from Quillon's raw form (X || Y, and the scalar when given).
Pkey RawSm2Key(const Bytes& publicKey, const Bytes* privateKey) {
  // The uncompressed point form: a 0x04 prefix, then the 64 bytes X || Y copied behind it, 65
  // bytes in all; publicKey must hold at least 64 bytes.
  uint8_t point[65] = {0x04};
  std::memcpy(point + 1, publicKey.data(), 64);
  ParamBuilder builder(OSSL_PARAM_BLD_new());
  // Stays empty when no private key is given; the key is then built as public only, and the choice
  // at fromdata follows from this.
  Bignum d(privateKey ? BN_bin2bn(privateKey->data(), static_cast<int>(privateKey->size()), nullptr) : nullptr);
  OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, SN_sm2, 0);
  OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point);
  if (d) OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, d.get());
  Params params(OSSL_PARAM_BLD_to_param(builder.get()));
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "SM2", nullptr));
  EVP_PKEY* key = nullptr;
  EVP_PKEY_fromdata_init(ctx.get());
  // If fromdata fails, key stays nullptr and the returned Pkey is empty.
  EVP_PKEY_fromdata(ctx.get(), &key, d ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params.get());
  return Pkey(key);
}

// OpenSSL's two-call pattern: the first call, with no output buffer, reports a size; the second
// fills the buffer. Any failed step yields an empty vector, which main's round-trip check then
// rejects.
Bytes Sm2(bool encrypt, EVP_PKEY* key, const Bytes& in) {
  PkeyCtx ctx(EVP_PKEY_CTX_new(key, nullptr));
  if (encrypt ? EVP_PKEY_encrypt_init(ctx.get()) : EVP_PKEY_decrypt_init(ctx.get())) {
    size_t size = 0;
    // Encrypt and decrypt share one signature, so a single pointer selects the direction for both
    // calls.
    auto run = encrypt ? EVP_PKEY_encrypt : EVP_PKEY_decrypt;
    if (run(ctx.get(), nullptr, &size, in.data(), in.size()) == 1) {
      Bytes out(size);
      if (run(ctx.get(), out.data(), &size, in.data(), in.size()) == 1) {
        // The first size is only an upper bound; the second call reports how many bytes it
        // actually wrote.
        out.resize(size);
        return out;
      }
    }
  }
  return {};
}

// Room for one block beyond the input, because CBC with its default padding adds up to a full
// block on encryption: 16 bytes in give 32 out, 1024 give 1040. Decryption strips the padding and
// writes less.
Bytes Sm4Cbc(bool encrypt, const Bytes& key, const Bytes& in) {
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  Bytes out(in.size() + 16);
  int first = 0, last = 0;
  EVP_CipherInit_ex(ctx.get(), EVP_sm4_cbc(), nullptr, key.data(), kIv, encrypt ? 1 : 0);
  EVP_CipherUpdate(ctx.get(), out.data(), &first, in.data(), static_cast<int>(in.size()));
  EVP_CipherFinal_ex(ctx.get(), out.data() + first, &last);
  // first counts the whole blocks written by Update and last the padded block from Final; for a
  // 16-byte encryption that is 16 + 16.
  out.resize(first + last);
  return out;
}

// Sized for the largest digest, then trimmed to what SM3 writes, 32 bytes.
Bytes Sm3(const Bytes& in) {
  Bytes digest(EVP_MAX_MD_SIZE);
  unsigned int size = 0;
  EVP_Digest(in.data(), in.size(), digest.data(), &size, EVP_sm3(), nullptr);
  digest.resize(size);
  return digest;
}

// The floor keeps the sealed key, the ciphertext and the digest of the plaintext as three separate
// buffers and never packs them into one text.
struct RawEnvelope {
  Bytes key, data, digest;
};

RawEnvelope RawSeal(const Bytes& publicKey, const Bytes& data) {
  Bytes key(kSymmetricKeySize);
  RAND_bytes(key.data(), static_cast<int>(key.size()));
  Pkey pkey = RawSm2Key(publicKey, nullptr);
  // The digest covers the plaintext, so RawOpen can check it only after deciphering.
  return RawEnvelope{Sm2(true, pkey.get(), key), Sm4Cbc(true, key, data), Sm3(data)};
}

Bytes RawOpen(const Bytes& publicKey, const Bytes& privateKey, const RawEnvelope& envelope) {
  Pkey pkey = RawSm2Key(publicKey, &privateKey);
  const Bytes key = Sm2(false, pkey.get(), envelope.key);
  Bytes data = Sm4Cbc(false, key, envelope.data);
  // A digest mismatch returns an empty buffer, which fails main's comparison with the data.
  return Sm3(data) == envelope.digest ? data : Bytes();
}

// The first call has no output buffer and only sets size; the second receives size as its capacity
// in length and writes back the length it used. A nonzero result returns an empty string. No key
// is passed to either call.
std::string Seal(const Bytes& data) {
  uint32_t size = 0;
  gmEnvelopePacked(nullptr, 0, nullptr, 0, data.data(), static_cast<uint32_t>(data.size()), nullptr, &size);
  std::string text(size + 1, '\0');
  uint32_t length = size;
  if (gmEnvelopePacked(nullptr, 0, nullptr, 0, data.data(), static_cast<uint32_t>(data.size()), &text[0], &length) != 0) {
    return std::string();
  }
  text.resize(length);
  return text;
}

// The output buffer is one byte longer than the packed text, and length goes in as that capacity
// and comes back as the number of bytes written; a nonzero result gives an empty buffer.
Bytes Open(const Bytes& privateKey, const std::string& text) {
  Bytes data(text.size() + 1);
  uint32_t length = static_cast<uint32_t>(data.size());
  if (gmEnvelopeUnpacked(privateKey.data(), static_cast<uint32_t>(privateKey.size()), text.data(),
                         static_cast<uint32_t>(text.size()), data.data(), &length) != 0) {
    return Bytes();
  }
  data.resize(length);
  return data;
}

// The export's result and the length it writes back are ignored, so the key keeps exactly `size`
// bytes: 64 for the public X || Y, 32 for the private scalar.
Bytes BuiltinKey(int (*exportKey)(uint8_t*, uint32_t*, int), size_t size) {
  Bytes key(size);
  uint32_t length = static_cast<uint32_t>(size);
  exportKey(key.data(), &length, QUILLON_KEY_TYPE_SM2);
  return key;
}

}  // namespace

int main() {
  const Bytes publicKey = BuiltinKey(getAsymmetricalPublicKey, 64);
  const Bytes privateKey = BuiltinKey(getAsymmetricalPrivateKey, 32);
  // Each measurement repeats the operation: one SM2 operation alone is too
  // short to time on a busy machine.
  constexpr int repeat = 16;
  // 16 bytes is a single SM4 block; the other sizes run the same path on larger data.
  for (size_t size : {size_t{16}, size_t{1024}, size_t{65375}}) {
    Bytes data(size);
    // A fixed pattern, so both sides seal identical bytes: byte 1 is 1 * 31 + 7 = 38.
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 31 + 7);
    const std::string envelope = Seal(data);
    const RawEnvelope raw = RawSeal(publicKey, data);
    // Each side opens its own envelope before any timing, so a broken path stops the run instead
    // of being timed.
    if (Open(privateKey, envelope) != data || RawOpen(publicKey, privateKey, raw) != data) {
      std::printf("envelope: a round trip of %zu bytes failed\n", size);
      return 1;
    }
    const std::string sealName = "envelope seal, " + std::to_string(size) + " B x" + std::to_string(repeat);
    const std::string openName = "envelope open, " + std::to_string(size) + " B x" + std::to_string(repeat);
    // Every seal draws a new key and its results are thrown away; only the time counts.
    bench::CompareToFloor(
        sealName.c_str(), [&] { for (int i = 0; i < repeat; ++i) Seal(data); },
        [&] { for (int i = 0; i < repeat; ++i) RawSeal(publicKey, data); });
    // Opening reuses the single envelope sealed above, so the loop times only the open path.
    bench::CompareToFloor(
        openName.c_str(), [&] { for (int i = 0; i < repeat; ++i) Open(privateKey, envelope); },
        [&] { for (int i = 0; i < repeat; ++i) RawOpen(publicKey, privateKey, raw); });
  }
  return 0;
}
