// The stand-in's cipher for CEA_Crypt.dll: standard Base64 and a keyed
// byte stream (not a real cipher; only the control's calls matter).
#pragma once

#include <string>

namespace cea_standin {

// Decoded byte count, or 0 for text that is not Base64.
int Base64Decode(const char* text, unsigned char* decoded, int textLength);
std::string Base64Encode(const std::string& bytes);

// The same operation both ways; 0 on success, 1 for a bad key.
int Crypt(const unsigned char* data, unsigned char* out, int length, const char* key, int keyLength);

// What a page would pass to printEncryptedMsg for the plaintext.
std::string EncryptMessage(const std::string& plain, const std::string& key);

}  // namespace cea_standin
