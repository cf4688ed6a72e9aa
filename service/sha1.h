// SHA-1 (FIPS 180-1): initialise, update with any length, finalise to 20
// bytes. The file-list signature is made over this digest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace ostrel {

using Sha1Digest = std::array<uint8_t, 20>;

class Sha1 {
 public:
  Sha1();
  void Update(const void* data, size_t size);
  Sha1Digest Final();

 private:
  void Block(const uint8_t* block);

  uint32_t state_[5];
  uint64_t totalBytes_ = 0;
  uint8_t buffer_[64];
  size_t buffered_ = 0;
};

Sha1Digest Sha1Of(const std::string& bytes);

}  // namespace ostrel
