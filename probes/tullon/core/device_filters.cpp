/*
 * Decides from names and paths alone whether a HID interface, CD-ROM interface or PC/SC reader
 * belongs to a supported token, and from the recorded OS version which Windows-specific steps
 * apply. The HID and smart-card transports filter their device lists with the name tests; the
 * version tests are pure checks on OsVersionFacts.
 */
#include "probes/tullon/core/device_filters.h"

#include <algorithm>
#include <cctype>

namespace zel::tullon {

namespace {

constexpr uint32_t kNtPlatform = 2;  // VER_PLATFORM_WIN32_NT
constexpr char kReaderNamePrefix[] = "Tendyron Tendyron Token";

// The cast to unsigned char keeps std::tolower defined for bytes above 0x7F, which a signed char
// would pass as negative.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

bool ContainsIgnoringCase(const std::string& text, const std::string& part) {
  auto found = std::search(text.begin(), text.end(), part.begin(), part.end(),
                           [](char a, char b) { return Lower(a) == Lower(b); });
  // An empty part is found at the start of any non-empty text, but not in an empty one, since
  // there begin equals end.
  return found != text.end();
}

bool IsTendyronHidPath(const std::string& path) {
  size_t at = path.find("_1780");
  // The bound check makes sure index at + 12 exists before it is read; e.g. "_1780" found at 10
  // needs a path of at least 23 characters.
  if (at == std::string::npos || at + 12 >= path.size()) return false;
  return path[at + 12] == '1' && path[at + 11] != '0';
}

bool IsTendyronCdromPath(const std::string& path) {
  return ContainsIgnoringCase(path, "&ven_tendyron") && ContainsIgnoringCase(path, "&rev_1.");
}

bool IsTendyronReaderName(const std::string& name) {
  // The count leaves out the array's NUL, so only the prefix characters are compared; a shorter
  // name compares unequal.
  return name.compare(0, sizeof(kReaderNamePrefix) - 1, kReaderNamePrefix) == 0;
}

bool CdromNeedsClassProperty(const OsVersionFacts& version) {
  // Both major >= 5 and minor >= 1 must hold, e.g. 5.1 and 6.1 pass while 5.0 does not.
  return version.platformId == kNtPlatform && version.major >= 5 && version.minor >= 1;
}

bool MutexNeedsLowIntegrityLabel(const OsVersionFacts& version) {
  return version.platformId == kNtPlatform && version.major >= 6;
}

}  // namespace zel::tullon
