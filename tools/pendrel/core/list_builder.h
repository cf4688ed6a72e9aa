// Building an unsigned file list: one "File" element per file below a
// release folder, with the attributes the update service reads.
#pragma once

#include <string>
#include <vector>

namespace pendrel {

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

// An unsigned list: root "DigestList" (with a "Version" attribute when
// `rootVersion` is not empty), one "FileInfo" with a "File" element per
// entry, attribute values escaped as XML text.
std::string ListXml(const std::vector<ListFile>& files, const std::string& rootVersion = "");

// The list files themselves, never listed in a list.
extern const std::vector<std::string> kListFileNames;

// Every regular file below `folder`, sorted by folder and name, each with
// the SHA-1 of its contents in upper-case hexadecimal as its digest, its
// byte count and its SHA-256. Names in `leaveOut` are skipped in the top
// folder only. Names are UTF-8, as the list stores them. False with a
// message naming the file when the folder cannot be walked, a file cannot
// be read, or a name is one the update service would refuse to install.
bool ListFolder(const std::string& folder, const std::vector<std::string>& leaveOut, std::vector<ListFile>* files,
                std::string* error);

// The SHA-256 of `bytes` in upper-case hexadecimal.
std::string Sha256Hex(const std::string& bytes);

// A root "Version" the update service compares field by field: four
// dot-separated decimal fields, each within 32 bits.
bool IsListVersion(const std::string& text);

// "Size" and "SHA256" texts in the forms the service accepts.
bool IsSizeText(const std::string& text);
bool IsSha256Text(const std::string& text);

}  // namespace pendrel
