/*
 * Computes a byte count and a SHA-256 in hex, for a string or for a file. Both go through Sha256,
 * a small wrapper around the OpenSSL EVP calls. Its ok_ flag turns false at the first failed step
 * and stays false, and FinalHex then returns empty text.
 */
#include "service/file_digest.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>

#include "common/hex.h"

namespace ostrel {
namespace {

// Files are hashed 64 KiB at a time, so memory use stays the same whatever the file size.
constexpr size_t kReadPiece = 64 * 1024;

struct MdContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

class Sha256 {
 public:
  Sha256() : context_(EVP_MD_CTX_new()) {
    ok_ = context_ && EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) == 1;
  }
  void Update(const char* data, size_t size) {
    ok_ = ok_ && EVP_DigestUpdate(context_.get(), data, size) == 1;
  }
  // Empty text when the digest could not be computed.
  std::string FinalHex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!ok_ || EVP_DigestFinal_ex(context_.get(), digest, &size) != 1) return std::string();
    return zel::HexEncode(digest, size);
  }

 private:
  std::unique_ptr<EVP_MD_CTX, MdContextFree> context_;
  bool ok_ = false;
};

}  // namespace

FileFacts FactsOfBytes(const std::string& bytes) {
  Sha256 sha;
  sha.Update(bytes.data(), bytes.size());
  return FileFacts{bytes.size(), sha.FinalHex()};
}

bool ReadFileFacts(const std::string& path, FileFacts* facts) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  Sha256 sha;
  std::unique_ptr<char[]> piece(new char[kReadPiece]);
  uint64_t size = 0;
  // The loop also runs when read fails at end of file but still filled part of the piece (gcount
  // above zero); a 100 KiB file gives one 64 KiB piece and one of 36 KiB.
  while (file.read(piece.get(), kReadPiece) || file.gcount() > 0) {
    const size_t got = static_cast<size_t>(file.gcount());
    sha.Update(piece.get(), got);
    size += got;
  }
  // bad() tells a real read error apart from the end-of-file failure that normally ends the loop.
  if (file.bad()) return false;
  facts->size = size;
  facts->sha256 = sha.FinalHex();
  // An empty digest means hashing failed, and that is reported as false even though size and
  // digest were already stored.
  return !facts->sha256.empty();
}

}  // namespace ostrel
