#include "service/relative_path.h"

#include <cctype>

namespace ostrel {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Windows drops a trailing dot or blank from a component, so "a." names
// "a", and "..." and ". ." name the parent.
bool EndsInDotOrBlank(const std::string& component) {
  const char last = component.back();
  return last == '.' || last == ' ';
}

}  // namespace

bool IsDosDeviceName(const std::string& component) {
  // The device wins whatever extension follows, and blanks before the dot
  // are dropped: "con .txt" is the console.
  std::string stem = Upper(component.substr(0, component.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" || stem == "CONOUT$") {
    return true;
  }
  return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
         stem[3] >= '1' && stem[3] <= '9';
}

bool IsContainedRelativePath(const std::string& path) {
  if (path.empty() || path.find(':') != std::string::npos) return false;
  size_t begin = 0;
  for (;;) {
    size_t end = begin;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string component = path.substr(begin, end - begin);
    if (component.empty() || EndsInDotOrBlank(component) || IsDosDeviceName(component)) return false;
    if (end == path.size()) return true;
    begin = end + 1;
  }
}

bool IsContainedListEntry(const std::string& folder, const std::string& fileName) {
  return (folder.empty() || IsContainedRelativePath(folder)) && IsContainedRelativePath(fileName);
}

}  // namespace ostrel
