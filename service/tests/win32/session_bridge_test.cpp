// The bridge to the user's session, in this process with the peer
// stand-ins: consent answers, result events and the restart of the
// assistant through the elevation launcher.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "service/assistant_updater_win32.h"
#include "service/service_names.h"
#include "service/tests/win32/update_world.h"
#include "service/tests/win32/wine_test_support.h"
#include "testing/win32/process_runner.h"

namespace ostrel_test {
namespace {

using ostrel::CAssistantUpdater;
using ostrel::PeerRequest;
using zel_testing::ThisProgramDirectory;

constexpr char kName[] = "ZELBankBridgeTest";
// Timeout in milliseconds for the consent request; the "silence" case waits this long before it
// logs its timeout, so this value bounds that case's run time.
constexpr DWORD kShortConsentMs = 1500;

// Token source that yields no user token, so the updater holds none, and LaunchAssistant then
// starts nothing (see WithoutAConsoleUserNothingHappens).
HANDLE NoUser() { return nullptr; }

std::string Pop() { return ThisProgramDirectory() + "reZiz.exe"; }

struct ConsentCase {
  const char* answers;
  bool expected;
  const char* logLine;
};

class Consent : public ::testing::TestWithParam<ConsentCase> {
 protected:
  RecordingLog log_;
};

TEST_P(Consent, IsTheUsersAnswerThroughTheEvents) {
  StandIn pop(Pop(), GetParam().answers, kName);
  ASSERT_TRUE(pop.started());
  // Arguments as used throughout: log, assistant name, server URL (empty takes the key's), update
  // mode, server version, token source.
  CAssistantUpdater updater(log_, kName, "", 1, "", NoUser);
  // With both flags set, the call waits up to kShortConsentMs for the answer events; only the yes
  // answer gives true.
  EXPECT_EQ(updater.SendToPop(PeerRequest{ostrel::kUserConfirmCmd, "", true, true, kShortConsentMs}),
            GetParam().expected);
  EXPECT_TRUE(log_.Has(std::string(kName) + "ZEL_PopUserConfirmCmd", GetParam().logLine));
  EXPECT_EQ(pop.Messages(), std::vector<std::string>{PeerText("ZEL_Pop", kName, ostrel::kUserConfirmCmd, "")});
}

// "silence" sets neither event, so the wait runs out after kShortConsentMs and counts as a
// refusal.
INSTANTIATE_TEST_SUITE_P(Cases, Consent,
                         ::testing::Values(ConsentCase{"UserConfirmCmd=yes", true, "User Select Yes !!!"},
                                           ConsentCase{"UserConfirmCmd=no", false, "User Select No !!!"},
                                           ConsentCase{"UserConfirmCmd=silence", false, "User Select TimeOut !!!"},
                                           // Both set before the wait: the first handle wins.
                                           ConsentCase{"UserConfirmCmd=noyes", false, "User Select No !!!"}));

// With no pipe, each call returns at once with a result from its request: true for the consent
// request and false for the other. Neither waits out its timeout, and the elapsed-time check shows
// this for the 50000 ms one.
TEST(Bridge, AMissingPeerGivesTheCallersResultWithoutWaiting) {
  RecordingLog log;
  CAssistantUpdater updater(log, kName, "", 1, "", NoUser);
  // Unsigned DWORD subtraction keeps the elapsed time right even if the tick counter wraps.
  const DWORD start = GetTickCount();
  EXPECT_TRUE(updater.SendToPop(PeerRequest{ostrel::kUserConfirmCmd, "", true, true, 50000}));
  EXPECT_FALSE(updater.SendToAssistant(PeerRequest{ostrel::kTimeCmd, "12:00", false, false, 5000}));
  EXPECT_LT(GetTickCount() - start, 5000u);
  EXPECT_TRUE(log.Has(std::string(kName) + "ZEL_PopUserConfirmCmd", "No Find reZiz Pipe !!!"));
  EXPECT_TRUE(log.Has(std::string(kName) + "ZEL_AssistantTimeCmd", "No Find Velune Pipe !!!"));
}

TEST(Bridge, WithoutAWaitTheMessageIsAllThatGoes) {
  RecordingLog log;
  StandIn assistant(ThisProgramDirectory() + "Velune.exe", "", kName);
  ASSERT_TRUE(assistant.started());
  CAssistantUpdater updater(log, kName, "", 1, "", NoUser);
  EXPECT_TRUE(
      updater.SendToAssistant(PeerRequest{ostrel::kDoCustomLuaFileCmd, "CustomLuaFile.lua", false, false, 1000}));
  EXPECT_TRUE(assistant.WaitForMessage(
      PeerText("ZEL_Assistant", kName, ostrel::kDoCustomLuaFileCmd, "CustomLuaFile.lua"), 5000));
  EXPECT_TRUE(log.lines.empty());
}

// Creates the named auto-reset, unsignalled event that the assistant side would own for one
// command and answer, so SignalCmdResult has something to open and set.
zel::UniqueHandle ResultEvent(const std::string& command, bool yes) {
  return zel::UniqueHandle(
      CreateEventA(nullptr, FALSE, FALSE, ostrel::CommandResultEventName(command, yes, kName).c_str()));
}

// The first call finds no event and only logs "No Event" under the event's name. Once both events
// exist, signalling false sets only the "no" event, which the zero-timeout waits check.
TEST(Bridge, SignalCmdResultSetsTheEventTheAssistantSideCreated) {
  RecordingLog log;
  CAssistantUpdater updater(log, kName, "", 1, "", NoUser);
  updater.SignalCmdResult(ostrel::kDownLoadFileCmd, true);
  EXPECT_TRUE(log.Has(ostrel::CommandResultEventName(ostrel::kDownLoadFileCmd, true, kName), "No Event"));

  zel::UniqueHandle no = ResultEvent(ostrel::kDownLoadFileCmd, false);
  zel::UniqueHandle yes = ResultEvent(ostrel::kDownLoadFileCmd, true);
  updater.SignalCmdResult(ostrel::kDownLoadFileCmd, false);
  EXPECT_EQ(WaitForSingleObject(no.Get(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(yes.Get(), 0), DWORD{WAIT_TIMEOUT});
}

class Launch : public ::testing::Test {
 protected:
  static std::string Install() { return ThisProgramDirectory() + "bridge test\\Program Files\\ZEL Bank"; }
  void SetUp() override {
    // Clears whatever an earlier aborted run left before the folder is built again.
    RemoveTree(ThisProgramDirectory() + "bridge test");
    MakeFolders(Install());
    CopyFileA((ThisProgramDirectory() + "Elevon.exe").c_str(), (Install() + "\\Elevon.exe").c_str(), FALSE);
    CopyFileA((ThisProgramDirectory() + "Velune.exe").c_str(), (Install() + "\\Velune.exe").c_str(), FALSE);
    CreateAssistantKey(kName, Install(), "");
  }
  void TearDown() override {
    DeleteAssistantKey(kName);
    RemoveTree(ThisProgramDirectory() + "bridge test");
  }
  RecordingLog log_;
};

TEST_F(Launch, StartsTheAssistantThroughTheLauncherFromAPathWithBlanks) {
  CAssistantUpdater updater(log_, kName, "", 1, "");
  ASSERT_NE(updater.userToken(), nullptr) << "Wine gives the console user's token";
  updater.LaunchAssistant();
  EXPECT_TRUE(log_.Has("CreateProcessAsUserSuccess", Install() + "\\Velune.exe"));
  EXPECT_EQ(KeyText(kName, "FirstAfterUpdate"), "1");
  EXPECT_TRUE(WaitForRecordLine(Install() + "\\Velune.exe", "started", 15000));
  // The stand-in serves the default assistant's pipe: ask it to end.
  CAssistantUpdater peer(log_, ostrel::kAssistantName, "", 1, "", NoUser);
  EXPECT_TRUE(peer.SendToAssistant(PeerRequest{ostrel::kQuitCmd, "", false, true, 5000}));
}

// With NoUser there is no token, so LaunchAssistant logs nothing and leaves the key's
// FirstAfterUpdate unwritten.
TEST_F(Launch, WithoutAConsoleUserNothingHappens) {
  CAssistantUpdater updater(log_, kName, "", 1, "", NoUser);
  updater.LaunchAssistant();
  EXPECT_TRUE(log_.lines.empty());
  EXPECT_EQ(KeyText(kName, "FirstAfterUpdate"), "(missing)");
  Sleep(500);
  EXPECT_FALSE(FileExists(Install() + "\\Velune.exe.record"));
}

}  // namespace
}  // namespace ostrel_test
