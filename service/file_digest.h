// What a downloaded file is checked against its list entry with: its byte
// count and its SHA-256.
#pragma once

#include <cstdint>
#include <string>

namespace ostrel {

struct FileFacts {
  uint64_t size = 0;
  std::string sha256;  // 64 upper-case hexadecimal digits
};

FileFacts FactsOfBytes(const std::string& bytes);
// Reads the file in pieces; false when it cannot be opened or read whole.
bool ReadFileFacts(const std::string& path, FileFacts* facts);

}  // namespace ostrel
