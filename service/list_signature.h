// The signature of a file list: a 273-byte block right before the root's
// closing tag, holding an RSA PKCS#1 type-1 signature (128 bytes, as hex
// digits) over the bare SHA-1 digest of the file without the block.
#pragma once

#include <cstddef>
#include <string>

namespace ostrel {

inline constexpr char kSignBlockOpening[] = "\r\n<Sign>";
inline constexpr char kSignBlockTemplate[] = "\r\n<Sign>%s</Sign>\r\n";
inline constexpr size_t kSignOpeningSize = 8;
inline constexpr size_t kSignatureHexSize = 256;
inline constexpr size_t kSignBlockSize = 273;

// The file's bytes checked against a PKCS#1 RSA public key in PEM text.
bool VerifyListSignature(const std::string& fileBytes, const std::string& publicKeyPem);
// The file at `path` against the key compiled into the service; every
// failure (no file, no block, a bad signature) is false.
bool VerifyXMLSignature(const std::string& path);

// The PEM text of the compiled-in verification key.
const char* ListVerificationKeyPem();

}  // namespace ostrel
