// The bank's side of the list signature: signing a list with the RSA
// private key and making the key pair. Verification is the service's own
// (service/list_signature.h).
#pragma once

#include <string>

namespace pendrel {

// The key size the signature block is made for (256 hex digits).
inline constexpr int kListKeyBits = 1024;

enum class SignResult {
  kSigned,
  kNoKey,          // no RSA private key in the PEM text
  kWrongKeySize,   // not a 1024-bit key
  kAlreadySigned,  // the text already carries a signature block
  kNoClosingTag,   // no "<" to put the block before
  kFailed,         // the RSA operation failed
};

// The signed form of a list: the block "\r\n<Sign>%s</Sign>\r\n" goes
// right before the last "<" (the root's closing tag).
SignResult SignListBytes(const std::string& listBytes, const std::string& privateKeyPem, std::string* signedBytes);
// The same, true only when signed.
bool SignList(const std::string& listBytes, const std::string& privateKeyPem, std::string* signedBytes);

// A message for each result, for the command line.
const char* SignResultText(SignResult result);

// The PKCS#1 public key ("RSA PUBLIC KEY") of a private key in PEM text;
// false when the text holds none.
bool PublicKeyOf(const std::string& privateKeyPem, std::string* publicKeyPem);

// A fresh 1024-bit key pair, both halves as PKCS#1 PEM text.
bool GenerateListKeyPair(std::string* privateKeyPem, std::string* publicKeyPem);

}  // namespace pendrel
