/*
 * Checks version parsing and comparison, update-date formatting and day counting, and the paths,
 * launcher command line and peer names that the service derives from its settings. Each expected
 * value is written out in full.
 */
#include <gtest/gtest.h>

#include "service/service_names.h"
#include "service/updater_paths.h"
#include "service/version.h"

namespace ostrel {
namespace {

struct VersionCase {
  const char* text;
  Version expected;
};

class VersionParsing : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionParsing, ReadsFourFields) { EXPECT_EQ(ParseVersion(GetParam().text), GetParam().expected); }

// Dotted text fills up to four fields, with a non-numeric or empty field read as 0 and a fifth
// field ignored. Dotless text gives one digit each to the first three fields and the rest to the
// fourth, so 120345 is 1.2.3.45. Empty text is all zeros.
INSTANTIATE_TEST_SUITE_P(Cases, VersionParsing,
                         ::testing::Values(VersionCase{"1.0.10.2", {1, 0, 10, 2}},
                                           VersionCase{"1.0.9.15", {1, 0, 9, 15}},
                                           VersionCase{"2.x.3", {2, 0, 3, 0}},
                                           VersionCase{"1..7.8.9", {1, 0, 7, 8}},
                                           VersionCase{"1203", {1, 2, 3, 0}},
                                           VersionCase{"120345", {1, 2, 3, 45}},
                                           VersionCase{"1", {1, 0, 0, 0}},
                                           VersionCase{"", {0, 0, 0, 0}}));

TEST(CompareVersion, OrdersFieldByField) {
  EXPECT_EQ(CompareVersion(ParseVersion("1.0.10.2"), ParseVersion("1.0.9.15")), 1);
  EXPECT_EQ(CompareVersion(ParseVersion("1.0.10.2"), ParseVersion("1.0.10.2")), 0);
  EXPECT_EQ(CompareVersion(ParseVersion("1.0.10.2"), ParseVersion("1.0.11.0")), -1);
  EXPECT_EQ(CompareVersion(ParseVersion("1.0.0.0"), ParseVersion("")), 1);
}

TEST(UpdateDate, FormatsWithFourDigitYearAndTwoDigitMonthAndDay) {
  EXPECT_EQ(FormatUpdateDate(Date{2013, 4, 2}), "2013-04-02");
  Date date;
  // Parsing accepts a month and day without leading zeros but needs dashes; formatting pads them
  // to two digits.
  ASSERT_TRUE(ParseUpdateDate("2013-4-2", &date));
  EXPECT_EQ(date.year, 2013);
  EXPECT_EQ(date.month, 4);
  EXPECT_EQ(date.day, 2);
  EXPECT_FALSE(ParseUpdateDate("", &date));
  EXPECT_FALSE(ParseUpdateDate("2013/04/02", &date));
}

// Seconds since the epoch for a local hour; tm_isdst -1 lets mktime decide whether daylight saving
// applies.
std::time_t LocalTimeOf(int year, int month, int day, int hour) {
  std::tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

// Days are counted from local midnight of the last date and rounded down, in either direction:
// March 30 at noon lies two and a half days before April 2, giving 2.
TEST(UpdateDate, CountsWholeDaysFromLocalMidnight) {
  const Date last{2013, 4, 2};
  EXPECT_EQ(WholeDaysSince(last, LocalTimeOf(2013, 4, 9, 0)), 7);
  EXPECT_EQ(WholeDaysSince(last, LocalTimeOf(2013, 4, 9, 23)), 7);
  EXPECT_EQ(WholeDaysSince(last, LocalTimeOf(2013, 4, 10, 1)), 8);
  EXPECT_EQ(WholeDaysSince(last, LocalTimeOf(2013, 3, 30, 12)), 2);
}

// Remote lists join the server URL with a slash. Downloaded lists go under the install path's
// DownLoad folder, and installed lists sit in the install path itself.
TEST(UpdaterPaths, DerivesListUrlsAndPaths) {
  const UpdaterPaths p = MakeUpdaterPaths("http://h/quenbar", "C:\\Program Files\\ZEL");
  EXPECT_EQ(p.remoteList, "http://h/quenbar/Digest.xml");
  EXPECT_EQ(p.remoteOptionalList, "http://h/quenbar/Digest_n.xml");
  EXPECT_EQ(p.downloadedList, "C:\\Program Files\\ZEL\\DownLoad\\Digest.xml");
  EXPECT_EQ(p.downloadedOptionalList, "C:\\Program Files\\ZEL\\DownLoad\\Digest_n.xml");
  EXPECT_EQ(p.installedList, "C:\\Program Files\\ZEL\\Digest.xml");
  EXPECT_EQ(p.installedOptionalList, "C:\\Program Files\\ZEL\\Digest_n.xml");
  EXPECT_EQ(DownloadFolder("C:\\A"), "C:\\A\\DownLoad");
}

// Both executable paths sit in the install folder and each is quoted, since the folder name holds
// spaces.
TEST(UpdaterPaths, QuotesBothPathsForTheLauncher) {
  EXPECT_EQ(LauncherCommandLine("C:\\Program Files\\ZEL Bank"),
            "\"C:\\Program Files\\ZEL Bank\\Elevon.exe\" \"C:\\Program Files\\ZEL Bank\\Velune.exe\"");
}

// Pipe names and messages put prefix, assistant and command in that order, and the message here
// ends in two bars. Answer and result event names are global, put the command before the assistant
// and end in _Yes or _No.
TEST(PeerNames, FollowThePrefixAssistantCommandOrder) {
  EXPECT_EQ(PeerPipeName(kPopPrefix, kAssistantName), "\\\\.\\pipe\\ZEL_PopZELBank");
  EXPECT_EQ(PeerMessage(kAssistantPrefix, kAssistantName, kUserConfirmCmd, ""),
            "ZEL_AssistantZELBankUserConfirmCmd||");
  EXPECT_EQ(PeerAnswerEventName(kAssistantPrefix, kUserConfirmCmd, kAssistantName, false),
            "Global\\ZEL_AssistantUserConfirmCmdZELBank_No");
  EXPECT_EQ(CommandResultEventName(kDownLoadFileCmd, true), "Global\\ZEL_ServiceDownLoadFileCmdZELBank_Yes");
}

}  // namespace
}  // namespace ostrel
