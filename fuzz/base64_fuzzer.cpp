// Base64 of certificate bytes handed to the page: OpenSSL's decoder must
// give the bytes back.
#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "controls/certstore/store_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = zel::certstore::Base64Encode(data, size);
  if (text.size() != (size + 2) / 3 * 4) std::abort();
  std::vector<uint8_t> decoded(text.size() / 4 * 3 + 1);
  const int length = EVP_DecodeBlock(decoded.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                     static_cast<int>(text.size()));
  // EVP_DecodeBlock keeps the padding's zero bytes.
  if (length < 0 || static_cast<size_t>(length) != text.size() / 4 * 3) std::abort();
  if (size != 0 && std::memcmp(decoded.data(), data, size) != 0) std::abort();
  return 0;
}
