// Device name lists: NUL-terminated names closed by an empty name, written
// into an area of fixed room. Nothing is ever written past the room; a name
// that does not fit is left out whole.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zel::tullon {

class MultiStringWriter {
 public:
  // Writes the closing empty name at once when there is room for it.
  MultiStringWriter(char* area, size_t room);

  // False (and nothing written) when the name is empty or does not fit.
  bool Append(const std::string& name);

  // Bytes of the names written so far, their terminators included.
  size_t Used() const { return used_; }

 private:
  char* area_;
  size_t room_;
  size_t used_ = 0;
};

// The names of a multi-string of at most `size` bytes; a last name without
// its terminator inside the size is not a name.
std::vector<std::string> ParseMultiString(const char* area, size_t size);

// Bytes taken by the names of a multi-string, their terminators included,
// without the closing empty name.
size_t MultiStringNamesLength(const char* area, size_t size);

}  // namespace zel::tullon
