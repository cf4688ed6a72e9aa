/*
 * Writes and reads NUL-separated name lists closed by an empty name. The writer puts the closing
 * empty name back after every append, so the area is a complete list at each point; the parser
 * stops at the empty name or at the size bound.
 */
#include "probes/tullon/core/multi_string.h"

#include <cstring>

namespace zel::tullon {

MultiStringWriter::MultiStringWriter(char* area, size_t room) : area_(area), room_(room) {
  if (room_ > 0) area_[0] = '\0';
}

bool MultiStringWriter::Append(const std::string& name) {
  // The name, its terminator and the closing empty name must all fit.
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  // The 2 covers the name's NUL and the closing empty name: room 10 from used 0 takes an
  // eight-character name (8 + 2 = 10) but not a nine-character one.
  if (used_ + name.size() + 2 > room_) return false;
  std::memcpy(area_ + used_, name.data(), name.size());
  used_ += name.size();
  area_[used_++] = '\0';
  // Rewriting the empty name after each append keeps the list closed even when no later name fits.
  area_[used_] = '\0';
  return true;
}

std::vector<std::string> ParseMultiString(const char* area, size_t size) {
  std::vector<std::string> names;
  size_t at = 0;
  while (at < size && area[at] != '\0') {
    const void* end = std::memchr(area + at, '\0', size - at);
    // A name with no NUL before size ends parsing and is dropped.
    if (end == nullptr) break;
    size_t length = static_cast<const char*>(end) - (area + at);
    names.emplace_back(area + at, length);
    at += length + 1;
  }
  return names;
}

size_t MultiStringNamesLength(const char* area, size_t size) {
  size_t total = 0;
  for (const std::string& name : ParseMultiString(area, size)) total += name.size() + 1;
  return total;
}

}  // namespace zel::tullon
