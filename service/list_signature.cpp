/*
 * Checks the RSA signature embedded in a file list. VerifyListSignature finds the sign block just
 * before the last "<", decodes its hex signature and hashes every other byte with SHA-1. It then
 * compares that digest with the one the public key recovers from the signature. VerifyXMLSignature
 * reads a whole file and checks it against the compiled-in key. The define lets the deprecated
 * low-level RSA calls build without warnings.
 */
#define OPENSSL_SUPPRESS_DEPRECATED
#include "service/list_signature.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "service/sha1.h"

namespace ostrel {
namespace {

struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct RsaFree {
  void operator()(RSA* rsa) const { RSA_free(rsa); }
};
using UniqueRsa = std::unique_ptr<RSA, RsaFree>;

UniqueRsa ReadPublicKey(const std::string& pem) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return nullptr;
  // Reads PKCS#1 "RSA PUBLIC KEY" PEM; text in any other form gives a null key.
  return UniqueRsa(PEM_read_bio_RSAPublicKey(bio.get(), nullptr, nullptr, nullptr));
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool DecodeSignature(const char* hex, std::vector<uint8_t>* bytes) {
  // Reads exactly kSignatureHexSize digits. The caller's offsets keep them all inside the file,
  // since they end nine bytes before the last "<".
  bytes->assign(kSignatureHexSize / 2, 0);
  for (size_t i = 0; i < kSignatureHexSize; i += 2) {
    const int high = HexValue(hex[i]);
    const int low = HexValue(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    (*bytes)[i / 2] = static_cast<uint8_t>(high * 16 + low);
  }
  return true;
}

}  // namespace

bool VerifyListSignature(const std::string& fileBytes, const std::string& publicKeyPem) {
  const UniqueRsa key = ReadPublicKey(publicKeyPem);
  if (!key) return false;
  // The last "<" is looked for in the text, that is up to the first NUL.
  const std::string text(fileBytes.c_str());
  const size_t tail = text.rfind('<');
  // Fewer than 273 bytes before the last "<" leaves no room for a block.
  if (tail == std::string::npos || tail < kSignBlockSize) return false;
  // With tail at 1000 the block starts at 727, its digits fill 735 to 990, and the nine bytes 991
  // to 999 hold the closing part.
  const size_t block = tail - kSignBlockSize;
  if (fileBytes.compare(block, kSignOpeningSize, kSignBlockOpening) != 0) return false;
  std::vector<uint8_t> signature;
  if (!DecodeSignature(fileBytes.data() + block + kSignOpeningSize, &signature)) return false;
  // The signature must be exactly as long as the key's modulus: 128 bytes for a 1024-bit key.
  if (signature.size() != static_cast<size_t>(RSA_size(key.get()))) return false;

  Sha1 sha;
  // The digest covers the bytes before the block and those from the last "<" to the end, so only
  // the block itself is left out.
  sha.Update(fileBytes.data(), block);
  sha.Update(fileBytes.data() + tail, fileBytes.size() - tail);
  const Sha1Digest digest = sha.Final();

  std::vector<uint8_t> recovered(signature.size());
  const int length = RSA_public_decrypt(static_cast<int>(signature.size()), signature.data(), recovered.data(),
                                        key.get(), RSA_PKCS1_PADDING);
  // What is recovered must be the bare 20-byte digest, with no DigestInfo around it.
  return length == static_cast<int>(digest.size()) && std::memcmp(recovered.data(), digest.data(), digest.size()) == 0;
}

bool VerifyXMLSignature(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  // The whole file is read into memory before the check.
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return VerifyListSignature(bytes, ListVerificationKeyPem());
}

}  // namespace ostrel
