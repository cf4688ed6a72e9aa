// The registry checks behind the browser answer. Keys open with KEY_READ;
// names compare case-sensitively. Stateless: every call reads afresh.
#pragma once

#include "lua/shared/registry_root.h"

namespace zel_lua {

class CBrowserWrap {
 public:
  virtual ~CBrowserWrap() = default;

  // 1 when the browser is registered under the root, else 0.
  int CheckRegistered(const char* browserName, RegRoot root) const;

  // 1 when the key has a direct subkey whose name begins with the prefix, else 0.
  int FindSubKey(const char* namePrefix, const char* keyPath, RegRoot root) const;

  // The major version of the named Internet Explorer key, or 0.
  int GetIEVersion(const char* ieKeyName) const;
};

}  // namespace zel_lua
