// Bytes from the operating system's cryptographic random generator.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zel {

bool FillSecureRandom(uint8_t* out, size_t size);

}  // namespace zel
