/*
 * Classifies a library name supplied by a page and maps it onto a path the machine registered.
 * FormOfLibraryName sorts names into bare file names, drive-letter paths or refused names.
 * RegisteredLibraryPath then walks the registered entries in order, expands each to a full path
 * with FullPathOf and compares the two case-folded with Comparable. The path it returns is built
 * from the first matching registered entry, never from the name itself.
 */
#include "controls/raprint/library_location.h"

namespace zel::raprint {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Backslashes, and ASCII letters in lower case, for comparison.
std::string Comparable(const std::string& path) {
  std::string text = path;
  for (char& c : text) {
    if (c == '/') c = '\\';
    // Only ASCII letters are folded; bytes outside A to Z compare exactly.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string FileNameOf(const std::string& path) {
  const size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

// The registered entry as a full local path; empty for an entry that is
// neither a file name nor a local path.
std::string FullPathOf(const std::string& entry, const std::string& systemFolder) {
  switch (FormOfLibraryName(entry)) {
    // Without a system folder, a bare registered name cannot be placed, so the caller skips it.
    case LibraryNameForm::kFileName: return systemFolder.empty() ? std::string() : systemFolder + entry;
    case LibraryNameForm::kLocalPath: return entry;
    case LibraryNameForm::kRefused: break;
  }
  return std::string();
}

}  // namespace

LibraryNameForm FormOfLibraryName(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) return LibraryNameForm::kRefused;
  const size_t colon = name.find(':');
  // "C:\x\v.dll" counts as a drive path. "C:v.dll" has no separator at index 2, so it falls
  // through and is refused for its colon.
  const bool drivePath = name.size() > 2 && IsLetter(name[0]) && colon == 1 && IsSeparator(name[2]);
  if (drivePath) {
    // A second colon after the drive refuses the whole path.
    return name.find(':', 2) == std::string::npos ? LibraryNameForm::kLocalPath : LibraryNameForm::kRefused;
  }
  if (colon != std::string::npos || name.find_first_of("\\/") != std::string::npos) return LibraryNameForm::kRefused;
  return LibraryNameForm::kFileName;
}

std::string RegisteredLibraryPath(const std::string& name, const std::vector<std::string>& registered,
                                  const std::string& systemFolder) {
  const LibraryNameForm form = FormOfLibraryName(name);
  if (form == LibraryNameForm::kRefused) return std::string();
  const std::string wanted = Comparable(name);
  for (const std::string& entry : registered) {
    const std::string path = FullPathOf(entry, systemFolder);
    if (path.empty()) continue;
    // A file name is compared only with the registered file name, so "VENDOR.DLL" matches
    // "C:\Windows\System32\vendor.dll". A local path must match the whole registered path.
    const std::string candidate = Comparable(form == LibraryNameForm::kFileName ? FileNameOf(path) : path);
    if (candidate == wanted) return path;
  }
  return std::string();
}

}  // namespace zel::raprint
