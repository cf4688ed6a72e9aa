// Version texts and update dates, as the update check compares them.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>

namespace ostrel {

using Version = std::array<uint32_t, 4>;

// Four dot-separated decimal fields (leading digits; none reads as 0). A
// text without a dot is read by position: characters 1, 2, 3-4, 5-.
Version ParseVersion(const std::string& text);
// 1 when a is newer, 0 when equal, -1 when older.
int CompareVersion(const Version& a, const Version& b);

struct Date {
  int year = 0;
  int month = 0;
  int day = 0;
};

// "%Y-%m-%d": four-digit year, two-digit month and day.
std::string FormatUpdateDate(const Date& date);
// Read with "%d-%d-%d"; false when the three numbers are not there.
bool ParseUpdateDate(const std::string& text, Date* date);
// Whole days (truncated) between local midnight of `date` and `now`, as an
// absolute value.
long WholeDaysSince(const Date& date, std::time_t now);

}  // namespace ostrel
