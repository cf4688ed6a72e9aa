/*
 * Table tests for the launcher's command-line splitting and its launch choice. Each case gives a
 * line and the tokens or launch outcome expected, and one parameterized check runs every case. The
 * launch check seeds its output string with a marker, so a rejected line can be seen to leave it
 * untouched. The error-text test pins the two named codes and one other code that yields nothing.
 */
#include "tools/elevon/core/command_line_tokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TokenCase {
  std::string line;
  std::vector<std::string> tokens;
};

class Tokenize : public ::testing::TestWithParam<TokenCase> {};

TEST_P(Tokenize, SplitsAsTheLauncherReadsIt) { EXPECT_EQ(elevon::TokenizeCommandLine(GetParam().line), GetParam().tokens); }

// Covers empty and blank-only lines, tab separators, quoted paths with spaces, dropped blank and
// empty quoted tokens, text right after a closing quote, an unclosed quote that runs to the end,
// and quotes inside a bare token.
INSTANTIATE_TEST_SUITE_P(
    Cases, Tokenize,
    ::testing::Values(
        TokenCase{"", {}}, TokenCase{" \t ", {}}, TokenCase{"Elevon.exe", {"Elevon.exe"}},
        TokenCase{"Elevon.exe  app.exe", {"Elevon.exe", "app.exe"}},
        TokenCase{"\tElevon.exe\tapp.exe\t", {"Elevon.exe", "app.exe"}},
        TokenCase{"\"C:\\Program Files\\Z\\Elevon.exe\" \"C:\\Program Files\\Z\\Velune.exe\"",
                  {"C:\\Program Files\\Z\\Elevon.exe", "C:\\Program Files\\Z\\Velune.exe"}},
        TokenCase{"Elevon.exe \"   \"", {"Elevon.exe"}},          // blank quoted token dropped
        TokenCase{"Elevon.exe \"\"", {"Elevon.exe"}},             // empty quoted token dropped
        TokenCase{"\"a b\"c", {"a b", "c"}},                      // text after a closing quote
        TokenCase{"x \"unclosed quote", {"x", "unclosed quote"}},  // runs to the end
        TokenCase{"ab\"c d\"", {"ab\"c", "d\""}},                 // quotes inside a bare token
        TokenCase{"a b c", {"a", "b", "c"}}));

struct LaunchCase {
  std::string line;
  bool launches;
  std::string program;
};

class Launch : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(Launch, NeedsExactlyTwoTokens) {
  // The marker shows whether ProgramToLaunch wrote its output: after a false return it must still
  // read "unchanged".
  std::string program = "unchanged";
  EXPECT_EQ(elevon::ProgramToLaunch(GetParam().line, &program), GetParam().launches);
  EXPECT_EQ(program, GetParam().launches ? GetParam().program : "unchanged");
}

// A line ending in a quoted blank fails because that token is dropped, leaving one token. The last
// case shows that quoted names with spaces reach the program intact, quotes removed.
INSTANTIATE_TEST_SUITE_P(Cases, Launch,
                         ::testing::Values(LaunchCase{"Elevon.exe", false, ""},
                                           LaunchCase{"Elevon.exe a.exe b.exe", false, ""},
                                           LaunchCase{"Elevon.exe \" \"", false, ""},
                                           LaunchCase{"\"E l.exe\" \"C:\\a b\\c.exe\"", true, "C:\\a b\\c.exe"}));

TEST(LaunchFailureMessage, NamesOnlyTheTwoKnownErrors) {
  EXPECT_EQ(elevon::LaunchFailureMessage(1223), "ShellExecuteEx ERROR_CANCELLED");
  EXPECT_EQ(elevon::LaunchFailureMessage(2), "ShellExecuteEx ERROR_FILE_NOT_FOUND");
  // Any code other than the two named ones gives an empty message, so the launcher writes no
  // debugger line for it.
  EXPECT_EQ(elevon::LaunchFailureMessage(5), "");
}

}  // namespace
