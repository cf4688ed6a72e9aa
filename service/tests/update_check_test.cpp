/*
 * Runs table-driven checks of DecideNeedUpdate over update mode, manual or automatic start,
 * settings, update spacing and the two versions, with each case supplying its own clock. Each
 * CheckCase fills an UpdateCheckInput field by field, and its what text is printed when the
 * decision differs. One further test checks that RunGate lets a name in only once at a time.
 */
#include <gtest/gtest.h>

#include "service/run_gate.h"
#include "service/update_check.h"

namespace ostrel {
namespace {

// Seconds since the epoch for a local time; tm_isdst -1 lets mktime decide whether daylight saving
// applies.
std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

struct CheckCase {
  const char* what;
  bool automatic;
  int32_t mode;
  bool settingsRead;
  uint32_t autoUpdate;
  uint32_t cycle;
  const char* updateTime;
  const char* installed;
  const char* server;
  std::time_t now;
  bool expected;
};

class NeedUpdateTable : public ::testing::TestWithParam<CheckCase> {};

TEST_P(NeedUpdateTable, Decides) {
  const CheckCase& c = GetParam();
  UpdateCheckInput input;
  input.automatic = c.automatic;
  input.updateMode = c.mode;
  input.settingsRead = c.settingsRead;
  input.autoUpdate = c.autoUpdate;
  input.updateTimeCycle = c.cycle;
  input.updateTime = c.updateTime;
  input.installedVersion = c.installed;
  input.serverVersion = c.server;
  input.now = c.now;
  EXPECT_EQ(DecideNeedUpdate(input), c.expected) << c.what;
}

// Both April 9 times are seven whole days after 2013-04-02 and April 10 is eight, which brackets a
// cycle of 7.
const std::time_t kApril9Early = LocalTime(2013, 4, 9, 0, 0, 1);
const std::time_t kApril9Late = LocalTime(2013, 4, 9, 23, 59, 59);
const std::time_t kApril10 = LocalTime(2013, 4, 10, 0, 0, 0);

// Read against the fields: mode 0 and unread settings never update. In automatic mode 1,
// AutoUpdate 0 blocks; a cycle of 0 or an empty or unreadable update time makes the check due
// whatever the versions; a cycle of 7 needs more than 7 days, counted either way (2013-04-18 is 8
// from April 10), and a newer server version. Mode 2 and manual runs skip AutoUpdate and spacing
// and compare versions only.
INSTANTIATE_TEST_SUITE_P(
    Cases, NeedUpdateTable,
    ::testing::Values(
        CheckCase{"mode 0, automatic", true, 0, true, 1, 0, "", "1.0.0.0", "9.0.0.0", kApril10, false},
        CheckCase{"mode 0, manual", false, 0, true, 1, 0, "", "1.0.0.0", "9.0.0.0", kApril10, false},
        CheckCase{"key missing", true, 1, false, 1, 0, "", "1.0.0.0", "9.0.0.0", kApril10, false},
        CheckCase{"mode 1, cycle 0: due whatever the versions", true, 1, true, 1, 0, "2013-04-09", "2.0.0.0",
                  "1.0.0.0", kApril10, true},
        CheckCase{"mode 1, no update time: due", true, 1, true, 1, 7, "", "2.0.0.0", "1.0.0.0", kApril10, true},
        CheckCase{"mode 1, AutoUpdate 0", true, 1, true, 0, 0, "", "1.0.0.0", "9.0.0.0", kApril10, false},
        CheckCase{"mode 2, AutoUpdate 0: versions decide (newer)", true, 2, true, 0, 0, "", "1.0.9.15",
                  "1.0.10.2", kApril10, true},
        CheckCase{"mode 2, AutoUpdate 0: versions decide (same)", true, 2, true, 0, 0, "", "1.0.10.2",
                  "1.0.10.2", kApril10, false},
        CheckCase{"mode 2 skips the spacing", true, 2, true, 1, 7, "2013-04-09", "1.0.0.0", "1.0.0.1",
                  kApril9Late, true},
        CheckCase{"7 days after, early: not due", true, 1, true, 1, 7, "2013-04-02", "1.0.0.0", "9.0.0.0",
                  kApril9Early, false},
        CheckCase{"7 days after, late: not due", true, 1, true, 1, 7, "2013-04-02", "1.0.0.0", "9.0.0.0",
                  kApril9Late, false},
        CheckCase{"8 days after: due, newer", true, 1, true, 1, 7, "2013-04-02", "1.0.0.0", "9.0.0.0", kApril10,
                  true},
        CheckCase{"8 days after: due, not newer", true, 1, true, 1, 7, "2013-04-02", "9.0.0.0", "9.0.0.0",
                  kApril10, false},
        CheckCase{"a date in the future counts by its distance", true, 1, true, 1, 7, "2013-04-18", "1.0.0.0",
                  "9.0.0.0", kApril10, true},
        CheckCase{"not a date: due", true, 1, true, 1, 7, "yesterday", "9.0.0.0", "1.0.0.0", kApril10, true},
        CheckCase{"month 13: due", true, 1, true, 1, 7, "2013-13-02", "9.0.0.0", "1.0.0.0", kApril10, true},
        CheckCase{"manual ignores AutoUpdate and spacing", false, 1, true, 0, 7, "2013-04-09", "1.0.9.15",
                  "1.0.10.2", kApril9Late, true},
        CheckCase{"manual, installed newer", false, 1, true, 1, 0, "", "1.0.11.0", "1.0.10.2", kApril10, false},
        CheckCase{"manual, dotless installed form", false, 1, true, 1, 0, "", "1203", "1.2.3.1", kApril10, true},
        CheckCase{"manual, dotless equal", false, 3, true, 1, 0, "", "120345", "1.2.3.45", kApril10, false},
        CheckCase{"manual, no installed version", false, 1, true, 1, 0, "", "", "0.0.0.1", kApril10, true}));

// A ticket holds its name's entry while it exists. A second TryEnter with the same name fails and
// another name passes, and once first is destroyed at the end of the block the name can be entered
// again.
TEST(RunGate, LetsOneRunPerAssistantInAtATime) {
  RunGate gate;
  {
    const RunGate::Ticket first = gate.TryEnter("ZELBank");
    EXPECT_TRUE(first);
    EXPECT_FALSE(gate.TryEnter("ZELBank"));
    EXPECT_TRUE(gate.TryEnter("Other"));
  }
  EXPECT_TRUE(gate.TryEnter("ZELBank"));
}

}  // namespace
}  // namespace ostrel
