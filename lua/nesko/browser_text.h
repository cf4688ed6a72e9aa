// The browser answer: twenty decimal digits, two per browser in a fixed
// order, so that a script takes the field it cares about by position.
// Composed over any wrap that answers the three registry checks, so the
// rules are checked without a registry.
#pragma once

#include <cstddef>
#include <string>

#include "lua/shared/registry_root.h"

namespace zel_lua {

constexpr std::size_t kBrowserCount = 10;
constexpr std::size_t kBrowserTextLength = 2 * kBrowserCount;

// In field order.
extern const char* const kBrowserNames[kBrowserCount];
extern const char* const kOperaNames[3];
extern const char* const k360Names[2];
extern const char* const kSogouNames[1];

extern const char kInternetExplorerName[];
extern const char kApplicationsKey[];
extern const char kUninstallKey[];

// The major version of an Internet Explorer version text: the number
// before the first ".", as atoi reads it (0 when there is none).
int IeMajorVersion(const std::string& versionText);

// The Internet Explorer field: a version 0 to 9 as its second digit, a
// larger one over both (its first two digits). A negative number is no
// version the digits can show, so the field stays 00.
void WriteIeField(std::string& text, int majorVersion);

// Field i (from 0) ends in 1 for a browser found, 0 otherwise.
void WriteFoundField(std::string& text, std::size_t field, bool found);

template <typename Wrap>
bool IsOperaInstalled(const Wrap& wrap) {
  for (const char* name : kOperaNames) {
    if (wrap.CheckRegistered(name, RegRoot::kLocalMachine) || wrap.CheckRegistered(name, RegRoot::kCurrentUser) ||
        wrap.FindSubKey(name, kApplicationsKey, RegRoot::kLocalMachine)) {
      return true;
    }
  }
  return false;
}

template <typename Wrap>
bool Is360Installed(const Wrap& wrap) {
  for (const char* name : k360Names) {
    if (wrap.FindSubKey(name, kUninstallKey, RegRoot::kCurrentUser)) return true;
  }
  return false;
}

template <typename Wrap>
bool IsSogouInstalled(const Wrap& wrap) {
  for (const char* name : kSogouNames) {
    if (wrap.CheckRegistered(name, RegRoot::kLocalMachine) || wrap.CheckRegistered(name, RegRoot::kCurrentUser)) {
      return true;
    }
  }
  return false;
}

template <typename Wrap>
std::string ComposeBrowserText(const Wrap& wrap) {
  std::string text(kBrowserTextLength, '0');
  for (std::size_t field = 0; field < kBrowserCount; ++field) {
    const std::string name = kBrowserNames[field];
    if (field == 0) {
      WriteIeField(text, wrap.GetIEVersion(kInternetExplorerName));
    } else if (name == kOperaNames[0]) {
      WriteFoundField(text, field, IsOperaInstalled(wrap));
    } else if (name == k360Names[0]) {
      WriteFoundField(text, field, Is360Installed(wrap));
    } else if (name == kSogouNames[0]) {
      WriteFoundField(text, field, IsSogouInstalled(wrap));
    } else {
      WriteFoundField(text, field, wrap.CheckRegistered(name.c_str(), RegRoot::kLocalMachine) != 0);
    }
  }
  return text;
}

}  // namespace zel_lua
