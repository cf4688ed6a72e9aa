/*
 * Implements the registry checks behind the browser text. CheckRegistered opens SOFTWARE and its
 * RegisteredApplications key under a root. It then accepts the browser through a capabilities key
 * or through a key of its name under SOFTWARE, with special cases for Maxthon3 and liebao.
 * FindSubKey looks for a subkey whose name starts with a prefix. GetIEVersion reads the IE version
 * text and reduces it to its major number. UniqueRegKey holds every opened key.
 */
#include "lua/nesko/browser_wrap_win32.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "lua/nesko/browser_text.h"
#include "lua/shared/registry_win32.h"

namespace zel_lua {
namespace {

constexpr char kMaxthonName[] = "Maxthon3";
constexpr char kMaxthonCapabilities[] = "Maxthon3\\Capabilities";
constexpr char kLiebaoName[] = "liebao";
// 260 characters covers a registry key name's limit of 255 plus the terminator.
constexpr DWORD kSubKeyNameSize = 260;

// The icon path up to its ",index", checked for existence only.
bool IconFileExists(HKEY capabilities) {
  std::optional<std::string> icon = ReadText(capabilities, "ApplicationIcon");
  if (!icon) return false;
  // Without a comma the whole value is the path; for example "app.exe,0" checks "app.exe".
  const std::string path = icon->substr(0, icon->find(','));
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The capabilities key named by the RegisteredApplications entry, opened
// under the root; Maxthon 3 keeps its own below RegisteredApplications.
zel::UniqueRegKey OpenCapabilities(const char* browserName, HKEY root, HKEY registered) {
  if (std::strcmp(browserName, kMaxthonName) == 0) return OpenKey(registered, kMaxthonCapabilities, KEY_READ);
  std::optional<std::string> path = ReadText(registered, browserName);
  if (!path) return {};
  // The value's text names a key path under the same root, not under RegisteredApplications.
  return OpenKey(root, path->c_str(), KEY_READ);
}

bool RegisteredThroughCapabilities(const char* browserName, HKEY root, HKEY registered) {
  zel::UniqueRegKey capabilities = OpenCapabilities(browserName, root, registered);
  if (!capabilities) return false;
  // Other browsers count once their capabilities key opens; Maxthon3 also needs its icon file to
  // exist.
  if (std::strcmp(browserName, kMaxthonName) != 0) return true;
  return IconFileExists(capabilities.Get());
}

// A key named after the browser under SOFTWARE; liebao leaves such a key
// behind when uninstalled, so only one with "AppDataPath" counts.
bool RegisteredUnderSoftware(const char* browserName, HKEY software) {
  zel::UniqueRegKey key = OpenKey(software, browserName, KEY_READ);
  if (!key) return false;
  if (std::strcmp(browserName, kLiebaoName) != 0) return true;
  // With null data pointers the query only tests whether the value exists.
  return RegQueryValueExA(key.Get(), "AppDataPath", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

}  // namespace

int CBrowserWrap::CheckRegistered(const char* browserName, RegRoot root) const {
  const HKEY rootKey = RootKey(root);
  zel::UniqueRegKey software = OpenKey(rootKey, "SOFTWARE", KEY_READ);
  // Without SOFTWARE or RegisteredApplications the answer is 0, even when a key named after the
  // browser exists under SOFTWARE.
  if (!software) return 0;
  zel::UniqueRegKey registered = OpenKey(software.Get(), "RegisteredApplications", KEY_READ);
  if (!registered) return 0;
  if (RegisteredThroughCapabilities(browserName, rootKey, registered.Get())) return 1;
  return RegisteredUnderSoftware(browserName, software.Get()) ? 1 : 0;
}

int CBrowserWrap::FindSubKey(const char* namePrefix, const char* keyPath, RegRoot root) const {
  zel::UniqueRegKey key = OpenKey(RootKey(root), keyPath, KEY_READ);
  if (!key) return 0;
  DWORD subKeys = 0;
  // The count is read once; subkeys added during the loop are not seen.
  if (RegQueryInfoKeyA(key.Get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS) {
    return 0;
  }
  const std::size_t prefixLength = std::strlen(namePrefix);
  for (DWORD index = 0; index < subKeys; ++index) {
    char name[kSubKeyNameSize] = {};
    DWORD nameLength = kSubKeyNameSize;
    // A name that cannot be enumerated, such as one longer than the buffer, is skipped and the
    // search goes on.
    if (RegEnumKeyExA(key.Get(), index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
      continue;
    }
    // The prefix comparison is case-sensitive, and nameLength excludes the terminator; for
    // example, prefix "360se" matches "360se6".
    if (nameLength >= prefixLength && std::memcmp(name, namePrefix, prefixLength) == 0) return 1;
  }
  return 0;
}

int CBrowserWrap::GetIEVersion(const char* ieKeyName) const {
  zel::UniqueRegKey software = OpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE", KEY_READ);
  if (!software) return 0;
  zel::UniqueRegKey microsoft = OpenKey(software.Get(), "Microsoft", KEY_READ);
  if (!microsoft) return 0;
  // The key is reached as HKLM\\SOFTWARE\\Microsoft\\ieKeyName, one level at a time.
  zel::UniqueRegKey ie = OpenKey(microsoft.Get(), ieKeyName, KEY_READ);
  if (!ie) return 0;
  std::optional<std::string> version = ReadText(ie.Get(), "svcVersion");
  if (!version) version = ReadText(ie.Get(), "Version");
  // A missing value gives 0, the same as a missing key, so WriteIeField leaves the field "00".
  return version ? IeMajorVersion(*version) : 0;
}

}  // namespace zel_lua
