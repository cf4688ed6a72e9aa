/*
 * Checks how a pipe message splits into command and data, and the names the service builds for its
 * pipe, log mutex, settings key and result events.
 */
#include <gtest/gtest.h>

#include <string>

#include "service/pipe_message.h"
#include "service/service_names.h"

namespace ostrel {
namespace {

struct MessageCase {
  std::string bytes;
  bool wellFormed;
  std::string command;
  std::string data;
};

class PipeMessageParsing : public ::testing::TestWithParam<MessageCase> {};

TEST_P(PipeMessageParsing, SplitsCommandAndData) {
  const MessageCase& c = GetParam();
  const auto message = ParsePipeMessage(c.bytes.data(), c.bytes.size());
  ASSERT_EQ(message.has_value(), c.wellFormed);
  if (!c.wellFormed) return;
  EXPECT_EQ(message->command, c.command);
  EXPECT_EQ(message->data, c.data);
}

// The first 11 bytes, the length of "ZEL_Service", are skipped without being checked, so any 11
// bytes work, even ones holding "||". The command runs to the next "||", which must exist, and it
// may be empty. The data is the rest, later "||" included, up to a NUL. A NUL before the
// separator, or fewer than 11 bytes, makes the message malformed.
INSTANTIATE_TEST_SUITE_P(
    Cases, PipeMessageParsing,
    ::testing::Values(
        MessageCase{"ZEL_ServiceTimeCmd||", true, "TimeCmd", ""},
        MessageCase{"ZEL_ServiceCollectData||a=1&b=2", true, "CollectData", "a=1&b=2"},
        MessageCase{"xxxxxxxxxxxTimeCmd||", true, "TimeCmd", ""},
        MessageCase{"ZEL_ServiceResultData||a||b||", true, "ResultData", "a||b||"},
        MessageCase{"ZEL_Ser||ceTimeCmd||d", true, "TimeCmd", "d"},
        MessageCase{"ZEL_Service||data", true, "", "data"},
        MessageCase{std::string("ZEL_ServiceTimeCmd||ab\0cd", 25), true, "TimeCmd", "ab"},
        MessageCase{"ZEL_Servic", false, "", ""},
        MessageCase{"", false, "", ""},
        MessageCase{std::string("ZEL_Service\0TimeCmd||", 21), false, "", ""},
        MessageCase{"ZEL_ServiceTimeCmd|", false, "", ""},
        MessageCase{"ZEL_ServiceTimeCmd", false, "", ""}));

TEST(ServiceNames, FormTheSystemNames) {
  EXPECT_EQ(ServicePipeName(), "\\\\.\\pipe\\ZELBankZEL_Service");
  EXPECT_EQ(LogMutexName(), "ZELBankLogFileMutex");
  EXPECT_EQ(SettingsKeyPath(), "Software\\Morvane\\Velune\\ZELBank");
  EXPECT_EQ(CommandResultEventName(kCheckNewVersionCmd, true), "Global\\ZEL_ServiceCheckNewVersionCmdZELBank_Yes");
  EXPECT_EQ(CommandResultEventName(kDownLoadFileCmd, false), "Global\\ZEL_ServiceDownLoadFileCmdZELBank_No");
  EXPECT_EQ(ServiceCommandMessage(kTimeCmd, "x"), "ZEL_ServiceTimeCmd||x");
}

}  // namespace
}  // namespace ostrel
