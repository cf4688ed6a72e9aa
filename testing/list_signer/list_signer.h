// The bank's side of the signed file lists: building a list from a folder
// of files and signing a list with the RSA private key.
#pragma once

#include <string>
#include <vector>

namespace zel_list_signer {

// One "File" element. `size` and `sha256` are the optional integrity
// attributes, kept as the text that goes into the list (a test may write a
// wrong or malformed one); empty text leaves the attribute out.
struct ListFile {
  std::string path;      // folder below the root, backslashes, no outer ones
  std::string fileName;
  std::string digest;
  std::string size{};    // "Size": decimal byte count
  std::string sha256{};  // "SHA256": 64 hexadecimal digits
};

// The signed form of a list: the block "\r\n<Sign>%s</Sign>\r\n" goes
// right before the last "<" (the root's closing tag). False when the key
// does not read or the text has no "<".
bool SignList(const std::string& listBytes, const std::string& privateKeyPem, std::string* signedBytes);

// An unsigned list: root "DigestList" (with a "Version" attribute when
// `rootVersion` is not empty), one "FileInfo" with a "File" element per
// entry, attribute values escaped as XML text.
std::string ListXml(const std::vector<ListFile>& files, const std::string& rootVersion = "");

// Every regular file below `folder` (sorted, list files themselves left
// out), each with the SHA-1 of its contents in hexadecimal as its digest,
// its byte count and its SHA-256 in hexadecimal.
std::vector<ListFile> FilesOfFolder(const std::string& folder, const std::vector<std::string>& leaveOut);

// The test key pair's private half, compiled in.
const char* TestListPrivateKeyPem();

}  // namespace zel_list_signer
