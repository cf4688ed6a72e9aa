// Hexadecimal text: two upper-case digits per byte, high nibble first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zel {

// Writes 2 * size digits and a terminating NUL; `out` holds 2 * size + 1.
void HexEncodeTo(const uint8_t* data, size_t size, char* out);
std::string HexEncode(const uint8_t* data, size_t size);

// Lenient decoding, as the envelope peers expect: a-f and A-F are 10-15,
// every other character is its code minus '0', and each pair is kept to
// eight bits. Reads `digits` characters (an even count) and writes
// digits / 2 bytes; nothing is rejected.
void HexDecodeLenient(const char* text, size_t digits, uint8_t* out);

}  // namespace zel
