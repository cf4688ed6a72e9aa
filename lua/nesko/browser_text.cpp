/*
 * Defines the browser name tables and the helpers that write fields into the twenty-digit browser
 * text. Field i occupies characters 2i and 2i+1.
 */
#include "lua/nesko/browser_text.h"

#include <climits>
#include <cstdlib>

namespace zel_lua {

const char* const kBrowserNames[kBrowserCount] = {
    "Internet Explorer", "Firefox",  "Google Chrome", "Opera Stable", "Safari",
    "360se",             "Maxthon3", "SogouExplorer", "liebao",       "QQBrowser",
};
const char* const kOperaNames[3] = {"Opera Stable", "Opera Next", "Opera.exe"};
const char* const k360Names[2] = {"360se", "360Chrome"};
const char* const kSogouNames[1] = {"SogouExplorer"};

const char kInternetExplorerName[] = "Internet Explorer";
const char kApplicationsKey[] = "Software\\Classes\\Applications";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

int IeMajorVersion(const std::string& versionText) {
  // Without a dot the whole text is parsed; for example "11.0.9600" gives "11" and so 11, while
  // "abc" gives 0.
  const std::string major = versionText.substr(0, versionText.find('.'));
  // strtol saturates where atoi would overflow.
  const long value = std::strtol(major.c_str(), nullptr, 10);
  // long can be wider than int, so the value is clamped before the cast.
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

void WriteIeField(std::string& text, int majorVersion) {
  if (majorVersion < 0) return;
  if (majorVersion <= 9) {
    // For example, 8 writes "08".
    text[1] = static_cast<char>('0' + majorVersion);
    return;
  }
  const std::string digits = std::to_string(majorVersion);
  // Only the first two digits fit: 11 writes "11", and 123 writes "12".
  text[0] = digits[0];
  text[1] = digits[1];
}

void WriteFoundField(std::string& text, std::size_t field, bool found) {
  // Field 3 (Opera) sets character 7; the first digit of each found field stays '0'.
  text[2 * field + 1] = found ? '1' : '0';
}

}  // namespace zel_lua
