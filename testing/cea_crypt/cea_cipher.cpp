/*
 * Provides standard Base64 and a keyed XOR byte stream, which EncryptMessage chains so that the
 * decoder and Crypt undo it. Crypt is its own inverse, so one routine serves both directions.
 */
#include "testing/cea_crypt/cea_cipher.h"

#include <cstring>

namespace cea_standin {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Returns -1 for any byte outside the alphabet; the zero check keeps strchr from matching the
// alphabet's own terminator.
int SextetOf(char c) {
  const char* at = c ? std::strchr(kAlphabet, c) : nullptr;
  return at ? static_cast<int>(at - kAlphabet) : -1;
}

}  // namespace

int Base64Decode(const char* text, unsigned char* decoded, int textLength) {
  // Only whole 4-character groups are accepted; null, empty or ragged text decodes to 0 bytes.
  if (!text || textLength <= 0 || textLength % 4 != 0) return 0;
  int count = 0;
  for (int i = 0; i < textLength; i += 4) {
    int sextets[4];
    int padding = 0;
    for (int j = 0; j < 4; ++j) {
      const char c = text[i + j];
      const bool last = i + 4 == textLength;
      // '=' counts only in positions 3 and 4 of the last group, and any other character after one
      // rejects the text; an 8-character text ending "==" yields 3 + 1 = 4 bytes.
      if (c == '=' && last && j >= 2) {
        sextets[j] = 0;
        ++padding;
        continue;
      }
      if (padding) return 0;
      sextets[j] = SextetOf(c);
      if (sextets[j] < 0) return 0;
    }
    const unsigned value = (sextets[0] << 18) | (sextets[1] << 12) | (sextets[2] << 6) | sextets[3];
    const unsigned char bytes[3] = {static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value)};
    for (int j = 0; j < 3 - padding; ++j) decoded[count++] = bytes[j];
  }
  return count;
}

std::string Base64Encode(const std::string& bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t count = bytes.size() - i < 3 ? bytes.size() - i : 3;
    unsigned value = 0;
    for (size_t j = 0; j < 3; ++j) value = (value << 8) | (j < count ? static_cast<unsigned char>(bytes[i + j]) : 0);
    // j <= count emits count + 1 characters and then '=' padding; 4 bytes give one full group plus
    // two characters and "==", 8 characters in all.
    for (size_t j = 0; j < 4; ++j) text += j <= count ? kAlphabet[(value >> (18 - 6 * j)) & 0x3F] : '=';
  }
  return text;
}

int Crypt(const unsigned char* data, unsigned char* out, int length, const char* key, int keyLength) {
  // Only 8-byte keys are taken; any other length returns 1 and leaves out untouched.
  if (!key || keyLength != 8) return 1;
  for (int i = 0; i < length; ++i) {
    // The extra byte depends only on the position, 7 at i = 0 and 38 at i = 1, so applying Crypt
    // twice with the same key restores the data.
    out[i] = static_cast<unsigned char>(data[i] ^ key[i % keyLength] ^ ((i * 31 + 7) & 0xFF));
  }
  return 0;
}

std::string EncryptMessage(const std::string& plain, const std::string& key) {
  std::string cipher(plain.size(), '\0');
  Crypt(reinterpret_cast<const unsigned char*>(plain.data()), reinterpret_cast<unsigned char*>(&cipher[0]),
        static_cast<int>(plain.size()), key.c_str(), static_cast<int>(key.size()));
  return Base64Encode(cipher);
}

}  // namespace cea_standin
