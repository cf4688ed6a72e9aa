/*
 * Checks a list's signature over the exact bytes it then parses, applies the version rule to the
 * list's "Version", and turns each list entry into a planned step holding its download target and
 * remote URL. It also compares a downloaded file's size and SHA-256 with what its entry says. Each
 * check returns text that describes the mismatch, and empty text means a match. An attribute that
 * is present but malformed yields a message, so it counts as a mismatch, while an absent attribute
 * is not checked.
 */
#include "service/update_plan.h"

#include <cctype>

#include "service/list_signature.h"
#include "service/relative_path.h"
#include "service/updater_paths.h"
#include "service/version.h"

namespace ostrel {
namespace {

// 32 digest bytes, written as two hexadecimal digits each.
constexpr size_t kSha256HexSize = 64;
// More digits than any file size needs, and fewer than overflow 64 bits.
constexpr size_t kMaxSizeDigits = 18;

bool AllDecimal(const std::string& text) {
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool AllHex(const std::string& text) {
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Only the expected side is uppercased, so a lowercase digest in the list still matches, but
// facts.sha256 must already be uppercase to compare equal.
std::string UpperHex(std::string hex) {
  for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return hex;
}

std::string JoinEntry(const std::string& root, const std::string& folder, const std::string& name) {
  return root + "\\" + folder + "\\" + name;
}

// Rejects empty text, signs, blanks and anything longer than 18 digits, so std::stoull on an
// accepted text can neither throw nor overflow.
bool IsByteCount(const std::string& size) {
  return !size.empty() && size.size() <= kMaxSizeDigits && AllDecimal(size);
}

// Empty expected means no check. For example, "12a" gives the not-a-byte-count message, and "100"
// against 99 gives "Size 99 where the list says 100".
std::string CheckSize(const std::string& expected, uint64_t actual) {
  if (expected.empty()) return std::string();
  if (!IsByteCount(expected)) return "Size \"" + expected + "\" is not a byte count";
  if (std::stoull(expected) == actual) return std::string();
  return "Size " + std::to_string(actual) + " where the list says " + expected;
}

std::string CheckSha256(const std::string& expected, const std::string& actual) {
  if (expected.empty()) return std::string();
  if (expected.size() != kSha256HexSize || !AllHex(expected)) {
    return "SHA256 \"" + expected + "\" is not 64 hexadecimal digits";
  }
  if (UpperHex(expected) == actual) return std::string();
  return "SHA256 " + actual + " where the list says " + expected;
}

}  // namespace

ListReadResult ReadSignedList(const std::string& bytes, const std::string& publicKeyPem, TextConverter toAnsi,
                              FileList* list) {
  // Nothing is parsed or written to list when verification fails.
  if (!VerifyListSignature(bytes, publicKeyPem)) return ListReadResult::kBadSignature;
  CXmlList parsed(toAnsi);
  if (!parsed.Parse(bytes)) return ListReadResult::kUnparsable;
  // list is only written after a successful parse; on either failure it keeps whatever it held.
  list->entries = ReadListEntries(parsed);
  list->version = ReadListVersion(parsed);
  return ListReadResult::kRead;
}

ListVersionVerdict CheckListVersion(const std::string& listVersion, const std::string& serverVersion,
                                    const std::string& installedVersion) {
  // Example: with list "2.1", server "2.1" and installed "2.3", CompareVersion returns -1, so the
  // verdict is kOlderThanInstalled; a list equal to the installed version is accepted.
  if (listVersion.empty()) return ListVersionVerdict::kAccepted;
  if (listVersion != serverVersion) return ListVersionVerdict::kNotServerVersion;
  if (CompareVersion(ParseVersion(listVersion), ParseVersion(installedVersion)) < 0) {
    return ListVersionVerdict::kOlderThanInstalled;
  }
  return ListVersionVerdict::kAccepted;
}

// Every step starts as kFetch, and the first matching check in order overrides it: containment,
// then (optional lists only) presence of the installed file, then an unchanged digest in the
// installed index.
std::vector<PlannedEntry> PlanDownloads(const FileList& downloaded, const FileListIndex& installed,
                                        const DownloadPlanInput& input) {
  std::vector<PlannedEntry> plan;
  plan.reserve(downloaded.entries.size());
  for (const ListEntry& entry : downloaded.entries) {
    PlannedEntry step{entry, EntryAction::kFetch, JoinEntry(DownloadFolder(input.installPath), entry.path, entry.fileName),
                      input.serverUrl + "/" + entry.path + "/" + entry.fileName};
    if (!IsContainedListEntry(entry.path, entry.fileName)) {
      step.action = EntryAction::kOutsideFolders;
    } else if (!input.necessary && !input.isInstalled(JoinEntry(input.installPath, entry.path, entry.fileName))) {
      step.action = EntryAction::kNotInstalled;
    } else if (!installed.IsFileChanged(entry.path, entry.fileName, entry.digest)) {
      step.action = EntryAction::kUnchanged;
    }
    plan.push_back(std::move(step));
  }
  return plan;
}

bool HasIntegrity(const ListEntry& entry) { return !entry.size.empty() || !entry.sha256.empty(); }

// For example, "2048" gives 2048, while "", "-1" or "abc" give the fallback.
uint64_t DownloadCapFor(const ListEntry& entry, uint64_t fallback) {
  return IsByteCount(entry.size) ? std::stoull(entry.size) : fallback;
}

std::string CheckDownloadedFile(const ListEntry& entry, const FileFacts& facts) {
  const std::string size = CheckSize(entry.size, facts.size);
  const std::string sha256 = CheckSha256(entry.sha256, facts.sha256);
  // When either check is empty the concatenation is just the other message, or empty when both
  // match; two mismatches are joined with ", ".
  if (size.empty() || sha256.empty()) return size + sha256;
  return size + ", " + sha256;
}

std::string CheckDownloadedFileAt(const ListEntry& entry, const std::string& path) {
  // Without "Size" or "SHA256" the file is not opened and counts as matching.
  if (!HasIntegrity(entry)) return std::string();
  FileFacts facts;
  if (!ReadFileFacts(path, &facts)) return "the file cannot be read";
  return CheckDownloadedFile(entry, facts);
}

// "bin/sub/a.dll" gives folder "bin\sub" and name "a.dll"; "a.dll" gives an empty folder; a
// trailing separator gives an empty name.
void SplitRelativePath(const std::string& relative, std::string* folder, std::string* fileName) {
  std::string path = relative;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  const size_t last = path.rfind('\\');
  *folder = last == std::string::npos ? std::string() : path.substr(0, last);
  *fileName = last == std::string::npos ? path : path.substr(last + 1);
}

}  // namespace ostrel
