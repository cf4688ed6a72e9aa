/*
 * Checks a signed list the way the update service will read it, then optionally against the
 * release folder. CheckSignedList verifies the signature, parses the list with the service's
 * CXmlList, reads the root "Version" with TinyXML and copies every "File" element into a ListFile.
 * It then checks each entry's path and the format of its "Size" and "SHA256", adding one text line
 * per problem. CheckEntriesAgainstFolder works only on the entries that an earlier CheckSignedList
 * call collected, so it must run after it.
 */
#include "tools/pendrel/core/list_check.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "service/list_signature.h"
#include "service/relative_path.h"
#include "service/xml_list.h"
#include "tools/pendrel/core/file_bytes.h"

namespace pendrel {
namespace {

namespace fs = std::filesystem;

// Joins with a backslash as the list does, e.g. path "a\b" and name "c.txt" give "a\b\c.txt"; an
// entry in the top folder shows just its name.
std::string EntryName(const ListFile& entry) {
  return entry.path.empty() ? entry.fileName : entry.path + "\\" + entry.fileName;
}

// Reads "File" elements by 1-based index, up to the child count of the first "FileInfo", with
// fields in ListFile order.
std::vector<ListFile> EntriesOf(ostrel::CXmlList& list) {
  std::vector<ListFile> entries;
  const int count = list.CountChildren("FileInfo", 1);
  for (int i = 1; i <= count; ++i) {
    entries.push_back(ListFile{list.GetAttribute("File", "Path", i), list.GetAttribute("File", "FileName", i),
                               list.GetAttribute("File", "Digest", i), list.GetAttribute("File", "Size", i),
                               list.GetAttribute("File", "SHA256", i)});
  }
  return entries;
}

// Returns "" when there is no root element or no "Version" attribute, so an absent and an empty
// Version look the same.
std::string RootVersion(const std::string& bytes) {
  TiXmlDocument document;
  document.Parse(bytes.c_str(), nullptr, TIXML_ENCODING_UTF8);
  const TiXmlElement* root = document.RootElement();
  const char* version = root ? root->Attribute("Version") : nullptr;
  return version ? version : "";
}

// Each test is independent, so one entry can add up to three problems; an empty Size or SHA256
// means the attribute is absent and is not checked.
void CheckEntry(const ListFile& entry, std::vector<std::string>* problems) {
  const std::string name = EntryName(entry);
  if (!ostrel::IsContainedListEntry(entry.path, entry.fileName)) {
    problems->push_back(name + ": the update service refuses this path");
  }
  if (!entry.size.empty() && !IsSizeText(entry.size)) problems->push_back(name + ": Size is not a decimal byte count");
  if (!entry.sha256.empty() && !IsSha256Text(entry.sha256)) {
    problems->push_back(name + ": SHA256 is not 64 hexadecimal digits");
  }
}

// Backslashes become "/" so the path splits into folders on every platform; e.g. folder "rel",
// path "a\b", name "x" gives "rel/a/b/x".
fs::path FileOf(const std::string& folder, const ListFile& entry) {
  std::string relative = entry.path.empty() ? entry.fileName : entry.path + "/" + entry.fileName;
  std::replace(relative.begin(), relative.end(), '\\', '/');
  return fs::u8path(folder) / fs::u8path(relative);
}

// Compares hex digits regardless of case, because the list may hold lower-case digits while
// Sha256Hex gives upper case.
bool SameHex(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// A malformed "Size" is reported by the entry check already.
bool SameSize(const std::string& size, size_t actual) {
  // A malformed Size counts as equal, so it is reported only once. Accepted texts fit in 64 bits,
  // which strtoull can hold.
  return !IsSizeText(size) || std::strtoull(size.c_str(), nullptr, 10) == actual;
}

}  // namespace

// The signature problem is recorded even when parsing succeeds. On a parse failure it returns with
// no version and no entries.
ListCheck CheckSignedList(const std::string& signedBytes, const std::string& publicKeyPem) {
  ListCheck check;
  check.signatureValid = ostrel::VerifyListSignature(signedBytes, publicKeyPem);
  if (!check.signatureValid) check.problems.push_back("the signature does not verify with this key");
  ostrel::CXmlList list;
  check.parses = list.Parse(signedBytes);
  if (!check.parses) {
    check.problems.push_back("the list does not parse as XML");
    return check;
  }
  check.version = RootVersion(signedBytes);
  // An empty Version is allowed; only a Version that is present is checked.
  if (!check.version.empty() && !IsListVersion(check.version)) {
    check.problems.push_back("Version is not four dot-separated numbers: " + check.version);
  }
  check.entries = EntriesOf(list);
  for (const ListFile& entry : check.entries) CheckEntry(entry, &check.problems);
  return check;
}

// Does nothing when `check` has no entries. A missing file skips the other comparisons, and one
// file can get both a Size and a SHA256 problem.
void CheckEntriesAgainstFolder(const std::string& folder, ListCheck* check) {
  for (const ListFile& entry : check->entries) {
    const std::string name = EntryName(entry);
    std::string bytes;
    if (!ReadFileBytes(FileOf(folder, entry), &bytes)) {
      check->problems.push_back(name + ": no such file in the folder");
      continue;
    }
    if (!entry.size.empty() && !SameSize(entry.size, bytes.size())) {
      check->problems.push_back(name + ": Size " + entry.size + ", the file has " + std::to_string(bytes.size()));
    }
    if (!entry.sha256.empty() && !SameHex(entry.sha256, Sha256Hex(bytes))) {
      check->problems.push_back(name + ": SHA256 differs from the file's");
    }
  }
}

}  // namespace pendrel
