// CEA_Crypt.dll stand-in: the two exports the RA control imports.
#include "testing/cea_crypt/cea_cipher.h"

extern "C" {

__declspec(dllexport) int base64Decode(const char* text, unsigned char* decoded, int textLength) {
  return cea_standin::Base64Decode(text, decoded, textLength);
}

__declspec(dllexport) int CEA_decrypt(const unsigned char* data, unsigned char* plain, int length, const char* key,
                                      int keyLength) {
  return cea_standin::Crypt(data, plain, length, key, keyLength);
}

}  // extern "C"
