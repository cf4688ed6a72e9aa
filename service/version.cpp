/*
 * Reads version texts into four numbers that are compared field by field, and formats, parses and
 * measures update dates. Date arithmetic goes through mktime, so it uses local time.
 */
#include "service/version.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace ostrel {
namespace {

// Reads digits until the first non-digit: "12b" gives 12, and "" or "b" gives 0.
uint32_t LeadingDigits(const std::string& text) {
  uint32_t value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    value = value * 10u + static_cast<uint32_t>(c - '0');
  }
  return value;
}

}  // namespace

Version ParseVersion(const std::string& text) {
  Version version{};
  if (text.find('.') == std::string::npos) {
    // Example: "10205" splits into "1", "0", "20", "5" and gives {1, 0, 20, 5}.
    const std::string parts[4] = {text.substr(0, 1), text.size() > 1 ? text.substr(1, 1) : "",
                                  text.size() > 2 ? text.substr(2, 2) : "", text.size() > 4 ? text.substr(4) : ""};
    for (int i = 0; i < 4; ++i) version[i] = LeadingDigits(parts[i]);
    return version;
  }
  size_t begin = 0;
  // Missing fields stay 0 and fields past the fourth are ignored: "1.2" gives {1, 2, 0, 0}, and
  // "1.2.3.4.5" gives {1, 2, 3, 4}.
  for (int i = 0; i < 4 && begin != std::string::npos; ++i) {
    const size_t dot = text.find('.', begin);
    version[i] = LeadingDigits(text.substr(begin, dot == std::string::npos ? std::string::npos : dot - begin));
    begin = dot == std::string::npos ? dot : dot + 1;
  }
  return version;
}

int CompareVersion(const Version& a, const Version& b) {
  for (int i = 0; i < 4; ++i) {
    // The first differing field decides, so {1, 10, 0, 0} is newer than {1, 9, 9, 9}.
    if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
  }
  return 0;
}

std::string FormatUpdateDate(const Date& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

bool ParseUpdateDate(const std::string& text, Date* date) {
  return std::sscanf(text.c_str(), "%d-%d-%d", &date->year, &date->month, &date->day) == 3;
}

long WholeDaysSince(const Date& date, std::time_t now) {
  std::tm midnight = {};
  midnight.tm_year = date.year - 1900;
  midnight.tm_mon = date.month - 1;
  midnight.tm_mday = date.day;
  // A negative value lets mktime decide for itself whether daylight saving applies on that date.
  midnight.tm_isdst = -1;
  const double seconds = std::difftime(now, std::mktime(&midnight));
  // fabs makes a future date count the same as a past one; 36 hours either way gives 1.
  return static_cast<long>(std::fabs(seconds) / 86400.0);
}

}  // namespace ostrel
