/*
 * Converts bytes to uppercase hex text and hex text back to bytes.
 */
#include "common/hex.h"

namespace zel {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

unsigned LenientNibble(char c) {
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  // Any character that is not a–f or A–F is treated as a decimal digit by subtracting 0x30, so '7'
  // gives 7.
  return static_cast<unsigned>(static_cast<unsigned char>(c)) - 0x30u;
}

}  // namespace

void HexEncodeTo(const uint8_t* data, size_t size, char* out) {
  for (size_t i = 0; i < size; ++i) {
    out[2 * i] = kDigits[data[i] >> 4];
    out[2 * i + 1] = kDigits[data[i] & 0x0F];
  }
  // out must hold 2 * size + 1 characters to fit the terminating null.
  out[2 * size] = '\0';
}

std::string HexEncode(const uint8_t* data, size_t size) {
  std::string text(2 * size + 1, '\0');
  HexEncodeTo(data, size, &text[0]);
  text.resize(2 * size);
  return text;
}

void HexDecodeLenient(const char* text, size_t digits, uint8_t* out) {
  // Digits are read in pairs, so with 5 digits only 2 bytes are written and the last digit is
  // ignored.
  for (size_t i = 0; i + 1 < digits; i += 2) {
    out[i / 2] = static_cast<uint8_t>(LenientNibble(text[i]) * 16u + LenientNibble(text[i + 1]));
  }
}

}  // namespace zel
