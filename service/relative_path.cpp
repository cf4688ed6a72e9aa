#include "service/relative_path.h"

namespace ostrel {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Windows drops trailing dots and blanks from a component, so "..." and
// ". ." would also name the parent.
bool IsDotsOnly(const std::string& component) {
  return component.find_first_not_of(". ") == std::string::npos;
}

}  // namespace

bool IsContainedRelativePath(const std::string& path) {
  if (path.empty() || path.find(':') != std::string::npos) return false;
  size_t begin = 0;
  for (;;) {
    size_t end = begin;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string component = path.substr(begin, end - begin);
    if (component.empty() || IsDotsOnly(component)) return false;
    if (end == path.size()) return true;
    begin = end + 1;
  }
}

bool IsContainedListEntry(const std::string& folder, const std::string& fileName) {
  return (folder.empty() || IsContainedRelativePath(folder)) && IsContainedRelativePath(fileName);
}

}  // namespace ostrel
