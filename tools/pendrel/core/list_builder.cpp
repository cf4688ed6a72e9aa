/*
 * Builds the digest list for an update folder. ListFolder walks the folder tree and turns each
 * regular file into a ListFile entry holding its backslash folder path, name, SHA-1 hex digest,
 * byte size and SHA-256 hex, then sorts the entries. ListXml renders such entries as XML with
 * escaped attributes. Each entry's path is checked against the update service's name rules before
 * its contents are read, and any failure stops the whole walk with a message. The remaining
 * helpers validate text fields: a four-part version, a decimal size and a SHA-256 hex string.
 */
#include "tools/pendrel/core/list_builder.h"

#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "common/hex.h"
#include "service/relative_path.h"
#include "service/sha1.h"
#include "tools/pendrel/core/file_bytes.h"

namespace pendrel {
namespace {

namespace fs = std::filesystem;

// Escapes the four characters that matter inside a double-quoted attribute; apostrophes pass
// unchanged because values are always wrapped in double quotes.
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

std::string Attribute(const char* name, const std::string& value) {
  return std::string(" ") + name + "=\"" + Escaped(value) + "\"";
}

// An empty value drops the attribute entirely, so a missing size or SHA-256 produces no attribute
// rather than an empty one.
std::string OptionalAttribute(const char* name, const std::string& value) {
  return value.empty() ? std::string() : Attribute(name, value);
}

bool AllDigits(const std::string& text, bool hex) {
  return std::all_of(text.begin(), text.end(), [hex](char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return hex ? std::isxdigit(u) != 0 : std::isdigit(u) != 0;
  });
}

// Requiring digits only rejects signs, blanks and empty text before strtoull, which would
// otherwise accept them. ERANGE catches values beyond unsigned long long, and max then bounds the
// rest: "4294967296" fails a max of 0xFFFFFFFF.
bool FitsIn(const std::string& digits, unsigned long long max) {
  if (digits.empty() || !AllDigits(digits, false)) return false;
  errno = 0;
  const unsigned long long value = std::strtoull(digits.c_str(), nullptr, 10);
  return errno != ERANGE && value <= max;
}

// The entry for one file, or false with a message.
bool EntryOf(const fs::path& file, const fs::path& root, ListFile* entry, std::string* error) {
  const fs::path relative = file.lexically_relative(root);
  // A file at the root gets an empty folder, while "x/y/b.dll" gets folder "x\y".
  std::string folder = relative.parent_path().generic_u8string();
  std::replace(folder.begin(), folder.end(), '/', '\\');
  const std::string name = relative.filename().u8string();
  // The name check comes before the read, so a refused path fails without its contents being read.
  if (!ostrel::IsContainedListEntry(folder, name)) {
    *error = "the update service refuses this name: " + relative.generic_u8string();
    return false;
  }
  std::string bytes;
  if (!ReadFileBytes(file, &bytes)) {
    *error = "cannot read " + file.u8string();
    return false;
  }
  const ostrel::Sha1Digest sha1 = ostrel::Sha1Of(bytes);
  *entry = ListFile{folder, name, zel::HexEncode(sha1.data(), sha1.size()), std::to_string(bytes.size()),
                    Sha256Hex(bytes)};
  return true;
}

}  // namespace

const std::vector<std::string> kListFileNames = {"Digest.xml", "Digest_n.xml"};

std::string ListXml(const std::vector<ListFile>& files, const std::string& rootVersion) {
  // Each element ends with CRLF; the closing tags share the last line and have no line end after
  // them.
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DigestList" +
                    OptionalAttribute("Version", rootVersion) + ">\r\n<FileInfo>\r\n";
  for (const ListFile& file : files) {
    xml += "<File" + Attribute("Path", file.path) + Attribute("FileName", file.fileName) +
           Attribute("Digest", file.digest) + OptionalAttribute("Size", file.size) +
           OptionalAttribute("SHA256", file.sha256) + "/>\r\n";
  }
  return xml + "</FileInfo></DigestList>";
}

std::string Sha256Hex(const std::string& bytes) {
  uint8_t digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  return zel::HexEncode(digest, sizeof digest);
}

bool ListFolder(const std::string& folder, const std::vector<std::string>& leaveOut, std::vector<ListFile>* files,
                std::string* error) {
  const fs::path root = fs::u8path(folder);
  std::error_code failure;
  if (!fs::is_directory(root, failure)) {
    *error = "not a folder: " + folder;
    return false;
  }
  files->clear();
  // Errors from the iterator and from is_regular_file both land in failure, which ends the loop;
  // the one check after the loop turns either into a message.
  fs::recursive_directory_iterator item(root, failure);
  for (; !failure && item != fs::recursive_directory_iterator(); item.increment(failure)) {
    const bool regular = item->is_regular_file(failure);
    if (failure) break;
    if (!regular) continue;
    const bool topLevel = item.depth() == 0;
    const std::string name = item->path().filename().u8string();
    // leaveOut applies only at the top level; a file with the same name in a subfolder is still
    // listed.
    if (topLevel && std::find(leaveOut.begin(), leaveOut.end(), name) != leaveOut.end()) continue;
    ListFile entry;
    if (!EntryOf(item->path(), root, &entry, error)) return false;
    files->push_back(std::move(entry));
  }
  if (failure) {
    *error = "cannot walk " + folder + ": " + failure.message();
    return false;
  }
  // Sorting by folder, then by name, with byte-wise comparison makes the list order independent of
  // the order of the directory walk.
  std::sort(files->begin(), files->end(), [](const ListFile& a, const ListFile& b) {
    return a.path != b.path ? a.path < b.path : a.fileName < b.fileName;
  });
  return true;
}

bool IsListVersion(const std::string& text) {
  size_t fields = 0;
  size_t start = 0;
  while (true) {
    const size_t dot = text.find('.', start);
    const std::string field = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (!FitsIn(field, 0xFFFFFFFFull)) return false;
    ++fields;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return fields == 4;
}

// Any decimal that fits in 64 bits; "18446744073709551616" fails through ERANGE.
bool IsSizeText(const std::string& text) { return FitsIn(text, ~0ull); }

// Exactly 64 hex digits, in either case.
bool IsSha256Text(const std::string& text) { return text.size() == 2 * SHA256_DIGEST_LENGTH && AllDigits(text, true); }

}  // namespace pendrel
