// CEA_Crypt.dll, imported by name (import library from cea_crypt.def).
#pragma once

extern "C" {
int base64Decode(const char* text, unsigned char* decoded, int textLength);
int CEA_decrypt(const unsigned char* data, unsigned char* plain, int length, const char* key, int keyLength);
}
