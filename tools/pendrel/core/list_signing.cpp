/*
 * Makes the list signature with OpenSSL's RSA API, whose deprecation warnings the define before
 * the includes turns off. SignListBytes reads the PEM key and checks its size. It then takes the
 * SHA-1 of the list bytes, encrypts that digest with the private key under PKCS#1 padding, and
 * hex-encodes the result into the service's block template, placed before the last "<". The
 * unique_ptr deleters free every BIO, RSA and BIGNUM on each return path. PemText turns a key into
 * PEM text for both the public-key and key-generation calls.
 */
#define OPENSSL_SUPPRESS_DEPRECATED
#include "tools/pendrel/core/list_signing.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "common/hex.h"
#include "service/list_signature.h"
#include "service/sha1.h"

namespace pendrel {
namespace {

// Deleters that let unique_ptr free OpenSSL objects.
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct RsaFree {
  void operator()(RSA* rsa) const { RSA_free(rsa); }
};
struct BignumFree {
  void operator()(BIGNUM* number) const { BN_free(number); }
};
using UniqueBio = std::unique_ptr<BIO, BioFree>;
using UniqueRsa = std::unique_ptr<RSA, RsaFree>;

// Returns null when the BIO cannot be made or the text holds no RSA private key. The BIO reads
// from `pem` directly and is freed before returning.
UniqueRsa ReadPrivateKey(const std::string& pem) {
  UniqueBio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return nullptr;
  return UniqueRsa(PEM_read_bio_RSAPrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

// The PEM text one writer puts into a memory BIO.
template <typename Writer>
bool PemText(Writer write, std::string* text) {
  // Each writer returns 1 on success. The memory belongs to the BIO, so it is copied into `text`
  // before the BIO is freed, and an empty result counts as failure.
  UniqueBio bio(BIO_new(BIO_s_mem()));
  if (!bio || write(bio.get()) != 1) return false;
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  if (size <= 0) return false;
  text->assign(data, static_cast<size_t>(size));
  return true;
}

// The PKCS#1 "RSA PUBLIC KEY" form of the key.
bool PublicPem(RSA* key, std::string* pem) {
  return PemText([key](BIO* bio) { return PEM_write_bio_RSAPublicKey(bio, key); }, pem);
}

}  // namespace

// The checks run in this order so that a bad key is reported before anything about the list. A
// text that already holds a block is refused, so signing never nests two blocks.
SignResult SignListBytes(const std::string& listBytes, const std::string& privateKeyPem, std::string* signedBytes) {
  const UniqueRsa key = ReadPrivateKey(privateKeyPem);
  if (!key) return SignResult::kNoKey;
  if (RSA_bits(key.get()) != kListKeyBits) return SignResult::kWrongKeySize;
  if (listBytes.find(ostrel::kSignBlockOpening) != std::string::npos) return SignResult::kAlreadySigned;
  // The service looks for the last "<" in the text up to the first NUL.
  const size_t closing = std::string(listBytes.c_str()).rfind('<');
  // `closing` indexes only the text before any NUL. E.g. for "<A></A>" it is 3, so the block goes
  // between "<A>" and "</A>".
  if (closing == std::string::npos) return SignResult::kNoClosingTag;
  // The signed message is the list without the block: the list as it is now.
  const ostrel::Sha1Digest digest = ostrel::Sha1Of(listBytes);
  // The buffer is the modulus size, 128 bytes for a 1024-bit key.
  std::vector<uint8_t> signature(static_cast<size_t>(RSA_size(key.get())));
  // The 20-byte SHA-1 digest is padded and encrypted as it is, with no algorithm identifier around
  // it.
  const int length = RSA_private_encrypt(static_cast<int>(digest.size()), digest.data(), signature.data(),
                                         key.get(), RSA_PKCS1_PADDING);
  // 128 bytes become 256 hex digits. Any other length would not fit the block template.
  if (length != static_cast<int>(ostrel::kSignatureHexSize / 2)) return SignResult::kFailed;
  // One extra byte for the terminating NUL that snprintf writes.
  char block[ostrel::kSignBlockSize + 1];
  std::snprintf(block, sizeof block, ostrel::kSignBlockTemplate, zel::HexEncode(signature.data(), signature.size()).c_str());
  *signedBytes = listBytes.substr(0, closing) + block + listBytes.substr(closing);
  return SignResult::kSigned;
}

bool SignList(const std::string& listBytes, const std::string& privateKeyPem, std::string* signedBytes) {
  return SignListBytes(listBytes, privateKeyPem, signedBytes) == SignResult::kSigned;
}

// The text after the switch covers values outside the enumeration.
const char* SignResultText(SignResult result) {
  switch (result) {
    case SignResult::kSigned: return "signed";
    case SignResult::kNoKey: return "no RSA private key in the key file";
    case SignResult::kWrongKeySize: return "the key is not a 1024-bit RSA key";
    case SignResult::kAlreadySigned: return "the list already carries a signature block";
    case SignResult::kNoClosingTag: return "the list has no closing tag";
    case SignResult::kFailed: return "the RSA operation failed";
  }
  return "unknown result";
}

bool PublicKeyOf(const std::string& privateKeyPem, std::string* publicKeyPem) {
  const UniqueRsa key = ReadPrivateKey(privateKeyPem);
  return key && PublicPem(key.get(), publicKeyPem);
}

// Uses the public exponent 65537 (RSA_F4). The private key is written without a cipher or
// passphrase.
bool GenerateListKeyPair(std::string* privateKeyPem, std::string* publicKeyPem) {
  std::unique_ptr<BIGNUM, BignumFree> exponent(BN_new());
  UniqueRsa key(RSA_new());
  if (!exponent || !key || BN_set_word(exponent.get(), RSA_F4) != 1 ||
      RSA_generate_key_ex(key.get(), kListKeyBits, exponent.get(), nullptr) != 1) {
    return false;
  }
  RSA* rsa = key.get();
  return PemText([rsa](BIO* bio) { return PEM_write_bio_RSAPrivateKey(bio, rsa, nullptr, nullptr, 0, nullptr, nullptr); },
                 privateKeyPem) &&
         PublicPem(rsa, publicKeyPem);
}

}  // namespace pendrel
