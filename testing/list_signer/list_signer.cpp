/*
 * Builds and signs the tests' XML digest lists. FilesOfFolder walks a folder and records, for each
 * regular file, its backslash-separated relative folder, its name, its SHA-1 and SHA-256 hex
 * digests and its byte size, sorted by folder and then name. ListXml turns these records into a
 * DigestList document with CRLF line breaks. SignList hashes the exact list bytes with SHA-1,
 * signs that hash with an RSA private key read from PEM text, and inserts the hex signature block
 * before the last tag.
 */
#define OPENSSL_SUPPRESS_DEPRECATED
#include "testing/list_signer/list_signer.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "common/hex.h"
#include "service/list_signature.h"
#include "service/sha1.h"

namespace zel_list_signer {
namespace {

// Escapes the four characters that would break a double-quoted attribute value; an apostrophe
// passes through unchanged, so a&b<c becomes a&amp;b&lt;c.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string HexOf(const uint8_t* bytes, size_t size) { return zel::HexEncode(bytes, size); }

std::string Sha256Hex(const std::string& bytes) {
  uint8_t digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  return HexOf(digest, sizeof digest);
}

// Emits a leading space, the name and the escaped value in double quotes, so Path with value x"y
// becomes Path="x&quot;y".
std::string Attribute(const char* name, const std::string& value) {
  return std::string(" ") + name + "=\"" + Escaped(value) + "\"";
}

// An empty value drops the whole attribute, so records without a size or SHA-256 digest produce
// the shorter element.
std::string OptionalAttribute(const char* name, const std::string& value) {
  return value.empty() ? std::string() : Attribute(name, value);
}

}  // namespace

bool SignList(const std::string& listBytes, const std::string& privateKeyPem, std::string* signedBytes) {
  // The block goes in front of the last '<', which is normally the closing tag: for
  // <DigestList>…</DigestList> it lands just before </DigestList>. Searching a copy built from
  // c_str stops the search at the first NUL byte, and text with no '<' at all fails.
  const size_t closing = std::string(listBytes.c_str()).rfind('<');
  if (closing == std::string::npos) return false;
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(privateKeyPem.data(),
                                                                static_cast<int>(privateKeyPem.size())),
                                                BIO_free);
  if (!bio) return false;
  // Text that holds no readable RSA private key gives a null key here, and signing returns false.
  std::unique_ptr<RSA, decltype(&RSA_free)> key(PEM_read_bio_RSAPrivateKey(bio.get(), nullptr, nullptr, nullptr),
                                                RSA_free);
  if (!key) return false;
  // The signed message is the list without the block: the list as it is now.
  const ostrel::Sha1Digest digest = ostrel::Sha1Of(listBytes);
  // The buffer is sized to the key's modulus, which is the most RSA_private_encrypt can write.
  std::vector<uint8_t> signature(static_cast<size_t>(RSA_size(key.get())));
  const int length = RSA_private_encrypt(static_cast<int>(digest.size()), digest.data(), signature.data(),
                                         key.get(), RSA_PKCS1_PADDING);
  // A signature whose byte length is not half the block's hex width is refused, so the hex text
  // always fills the fixed-size block exactly.
  if (length != static_cast<int>(ostrel::kSignatureHexSize / 2)) return false;
  // The extra byte holds snprintf's terminator.
  char block[ostrel::kSignBlockSize + 1];
  std::snprintf(block, sizeof block, ostrel::kSignBlockTemplate, HexOf(signature.data(), signature.size()).c_str());
  *signedBytes = listBytes.substr(0, closing) + block + listBytes.substr(closing);
  return true;
}

// Attribute order and CRLF breaks are fixed; the two closing tags share the last line with no
// break after it, and an empty rootVersion leaves out the Version attribute.
std::string ListXml(const std::vector<ListFile>& files, const std::string& rootVersion) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DigestList" +
                    OptionalAttribute("Version", rootVersion) + ">\r\n<FileInfo>\r\n";
  for (const ListFile& file : files) {
    xml += "<File" + Attribute("Path", file.path) + Attribute("FileName", file.fileName) +
           Attribute("Digest", file.digest) + OptionalAttribute("Size", file.size) +
           OptionalAttribute("SHA256", file.sha256) + "/>\r\n";
  }
  return xml + "</FileInfo></DigestList>";
}

std::vector<ListFile> FilesOfFolder(const std::string& folder, const std::vector<std::string>& leaveOut) {
  namespace fs = std::filesystem;
  std::vector<ListFile> files;
  const fs::path root(folder);
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    const fs::path relative = fs::relative(item.path(), root);
    const std::string name = relative.filename().string();
    // Names in leaveOut are skipped only at the top level, so a Digest.xml inside a subfolder is
    // still listed.
    if (!relative.has_parent_path() && std::find(leaveOut.begin(), leaveOut.end(), name) != leaveOut.end()) {
      continue;
    }
    // A top-level file gets an empty Path; sub/dir/a.txt gets Path sub\dir and FileName a.txt.
    std::string parent = relative.parent_path().generic_string();
    std::replace(parent.begin(), parent.end(), '/', '\\');
    std::ifstream in(item.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const ostrel::Sha1Digest digest = ostrel::Sha1Of(bytes);
    files.push_back(ListFile{parent, name, HexOf(digest.data(), digest.size()), std::to_string(bytes.size()),
                             Sha256Hex(bytes)});
  }
  // Ordering by Path and then FileName makes the list independent of directory iteration order;
  // top-level files, whose Path is empty, come first.
  std::sort(files.begin(), files.end(), [](const ListFile& a, const ListFile& b) {
    return a.path != b.path ? a.path < b.path : a.fileName < b.fileName;
  });
  return files;
}

}  // namespace zel_list_signer
