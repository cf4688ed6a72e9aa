// The whole road of an update through the running service: the assistant's
// check command, the configuration, the signed lists, the downloads, the
// consent of the peer stand-ins, the replacement, the restart through the
// elevation launcher and the custom script request; and the single-file
// download and time commands. The service is started once for the suite.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "service/assistant_updater_win32.h"
#include "service/file_digest.h"
#include "service/service_names.h"
#include "service/tests/win32/service_driver.h"
#include "service/tests/win32/update_world.h"
#include "service/tests/win32/wine_test_support.h"
#include "service/version.h"
#include "testing/win32/process_runner.h"

namespace ostrel_test {
namespace {

using zel_testing::ProcessResult;
using zel_testing::Quoted;
using zel_testing::ThisProgramDirectory;

// The assistant's name: it picks the registry key, the pipe names and the tag of most log lines
// the tests count.
constexpr char kName[] = "ZELBank";
constexpr char kInstalledVersion[] = "1.0.9.15";
constexpr char kServerVersion[] = "1.0.10.2";
// How long a test waits for the final log line of a whole update run.
constexpr DWORD kRunTimeoutMs = 60000;
// Wine's URL Moniker stores a 404 page as a successful download (Windows
// fails it); a download into a folder that does not exist fails under both.
constexpr char kFailingDownload[] = "no such folder\\extra.txt";

// Both the root and "Program Files" contain spaces, so every path the service builds or quotes
// must cope with them.
std::string Root() { return ThisProgramDirectory() + "update road"; }
std::string Install() { return Root() + "\\Program Files\\ZEL Bank"; }
// ServerFilesDir ends in "files\quenbar", so files put here are served under /quenbar/road, the
// url the configuration names.
std::string Server() { return ServerFilesDir() + "\\road"; }
std::string Assistant() { return Install() + "\\Velune.exe"; }
std::string Pop() { return ThisProgramDirectory() + "reZiz.exe"; }

// The configuration the server hands out: updateMode is written into "update" and serverVersion
// into "v", and "url" points at the road folder on the local server.
std::string Configuration(int updateMode, const std::string& serverVersion = kServerVersion) {
  return R"({"json": {"collect": false, "update": )" + std::to_string(updateMode) + R"(, "url": ")" + HttpBase() +
         R"(/quenbar/road", "v": ")" + serverVersion + R"(", "areacode": "0571"}})";
}

std::string Copy(const std::string& from, const std::string& to) {
  // Returns the destination so a call can name the copied file in place.
  CopyFileA(from.c_str(), to.c_str(), FALSE);
  return to;
}

// The answer to a command that the assistant side waits for: yes, no or timeout.
std::string AskAndWait(const std::string& command, const std::string& data) {
  // The peer waits up to 30 s for the answer and prints it; trailing line ends are stripped, so
  // "yes\r\n" compares as "yes".
  const ProcessResult run = RunProgram("assistant_peer.exe", "--wait 30000 " + command + " " + Quoted(data));
  std::string answer = run.output;
  while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
  return answer;
}

// Asks a stand-in serving the service's own pipes to end.
void QuitAssistantStandIn() {
  RecordingLog log;
  // An updater with empty settings and a factory that yields no handle is enough to send one
  // request to kName's pipes; the tests use nothing else of it.
  ostrel::CAssistantUpdater updater(log, kName, "", 1, "", [] { return HANDLE(nullptr); });
  updater.SendToAssistant(ostrel::PeerRequest{ostrel::kQuitCmd, "", false, true, 3000});
}

bool WaitUntilGone(const std::string& path) {
  // At most 100 polls of 50 ms, about five seconds.
  for (int i = 0; i < 100 && FileExists(path); ++i) Sleep(50);
  return !FileExists(path);
}

std::string Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  // Formatted with the service's own FormatUpdateDate, so it compares equal to the UpdateTime
  // value the service writes.
  return ostrel::FormatUpdateDate(ostrel::Date{now.wYear, now.wMonth, now.wDay});
}

// The same update with "Size", "SHA256" and the root "Version" in both lists.
void OfferUpdateWithIntegrity(const std::string& listVersion = kServerVersion) {
  // The real Velune.exe bytes that OfferUpdate copied to the server, so the entry's Size and
  // SHA256 match them; must run after OfferUpdate, as SetUp ensures.
  const std::string velune = ReadWholeFile(Server() + "\\Velune.exe");
  // Same digests as OfferUpdate writes, so b.txt still counts as unchanged and only Size, SHA256
  // and the root Version are added.
  WriteWholeFile(Server() + "\\Digest.xml",
                 SignedList({EntryFor("", "Velune.exe", "2", velune), EntryFor("", "a.txt", "2", "new a"),
                             EntryFor("", "b.txt", "1", "new b"), EntryFor("lua", "main.lua", "2", "new main")},
                            listVersion));
  WriteWholeFile(Server() + "\\Digest_n.xml", SignedList({EntryFor("", "opt.txt", "2", "new opt")}, listVersion));
}

class UpdateRoad : public ::testing::Test {
 public:
  // Removes any service left from an earlier run first; its result is kept and asserted in SetUp,
  // so a leftover shows in every test instead of silently failing the suite.
  static void SetUpTestSuite() {
    RunProgram("Marrick.exe", "-d");
    serviceWasGone_ = WaitUntilServiceIsGone();
    // Set before the install so the first configuration the new service fetches already has update
    // mode 1.
    SetServerAnswers(R"({"1": )" + Configuration(1) + "}");
    // The install result is kept for SetUp to assert, which prints its output when the exit code
    // is not 0.
    installed_ = RunProgram("Marrick.exe", "-i " + Quoted(LoopbackProgram()));
  }

  static void TearDownTestSuite() {
    QuitAssistantStandIn();
    RunProgram("Marrick.exe", "-d");
    DeleteAssistantKey(kName);
    RemoveTree(Root());
    RemoveTree(Server());
  }

 protected:
  // Each test starts from a fresh installation, a fresh server offer and mode 1, so no test
  // depends on what an earlier one replaced.
  void SetUp() override {
    ASSERT_TRUE(serviceWasGone_) << "the previous service did not go away";
    ASSERT_EQ(installed_.exitCode, 0u) << installed_.output;
    QuitAssistantStandIn();
    BuildInstallation();
    OfferUpdate();
    SetServerAnswers(R"({"1": )" + Configuration(1) + "}");
    // Log lines before this index belong to earlier tests; counts and waits start from here.
    from_ = LogLines().size();
  }

  // Velune.exe, Elevon.exe, two files and a Lua script, with their lists.
  static void BuildInstallation() {
    // Removes the whole root first, so files, backups and journals an earlier test left are gone.
    RemoveTree(Root());
    MakeFolders(Install() + "\\DownLoad\\lua");
    MakeFolders(Install() + "\\lua");
    Copy(ThisProgramDirectory() + "Elevon.exe", Install() + "\\Elevon.exe");
    Copy(ThisProgramDirectory() + "Velune.exe", Assistant());
    WriteWholeFile(Install() + "\\a.txt", "old a");
    WriteWholeFile(Install() + "\\b.txt", "old b");
    WriteWholeFile(Install() + "\\lua\\main.lua", "old main");
    // Every installed entry carries digest "1"; OfferUpdate raises all of them but b.txt to "2".
    WriteWholeFile(Install() + "\\Digest.xml", SignedList({{"", "Velune.exe", "1"}, {"", "a.txt", "1"},
                                                           {"", "b.txt", "1"}, {"lua", "main.lua", "1"}}));
    WriteWholeFile(Install() + "\\Digest_n.xml", SignedList({{"", "opt.txt", "1"}}));
    // Recreated for each test, so Version and FirstAfterUpdate values written by an earlier update
    // do not carry over.
    CreateAssistantKey(kName, Install(), "");
    SetKeyText(kName, "Version", kInstalledVersion);
    SetKeyNumber(kName, "UpdateTimeCycle", 0);
  }

  // A newer version: Velune.exe, a.txt and the script changed, b.txt not,
  // an optional file that is not installed.
  static void OfferUpdate() {
    RemoveTree(Server());
    MakeFolders(Server() + "\\lua");
    Copy(ThisProgramDirectory() + "Velune.exe", Server() + "\\Velune.exe");
    WriteWholeFile(Server() + "\\a.txt", "new a");
    WriteWholeFile(Server() + "\\b.txt", "new b");
    WriteWholeFile(Server() + "\\opt.txt", "new opt");
    // Served but in no list: only the single-file download commands fetch it.
    WriteWholeFile(Server() + "\\extra.txt", "a single file");
    WriteWholeFile(Server() + "\\lua\\main.lua", "new main");
    WriteWholeFile(Server() + "\\Digest.xml", SignedList({{"", "Velune.exe", "2"}, {"", "a.txt", "2"},
                                                          {"", "b.txt", "1"}, {"lua", "main.lua", "2"}}));
    // opt.txt is only in Digest_n.xml and is never installed, so ExpectUpdatedInstallation checks
    // it stays absent.
    WriteWholeFile(Server() + "\\Digest_n.xml", SignedList({{"", "opt.txt", "2"}}));
  }

  // name is relative to the install folder, e.g. "lua\main.lua".
  static std::string Installed(const std::string& name) { return ReadWholeFile(Install() + "\\" + name); }

  // Every installed file with its bytes, the download folder and what the
  // replacement keeps beside it left out.
  static std::map<std::string, std::string> InstalledFiles(const std::string& relative = "") {
    std::map<std::string, std::string> files;
    const std::string folder = relative.empty() ? Install() : Install() + "\\" + relative;
    WIN32_FIND_DATAA data;
    zel::UniqueFindHandle search(FindFirstFileA((folder + "\\*").c_str(), &data));
    // A folder that cannot be searched contributes nothing.
    if (!search) return files;
    do {
      const std::string name = data.cFileName;
      const std::string path = relative.empty() ? name : relative + "\\" + name;
      // Skips DownLoad, DownLoad.journal and DownLoad.previous, and only at the top level, since
      // the prefix test is done when relative is empty.
      if (name == "." || name == ".." || (relative.empty() && name.compare(0, 8, "DownLoad") == 0)) continue;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        // Recursion passes the relative path, so nested files get keys like "lua\main.lua".
        const std::map<std::string, std::string> below = InstalledFiles(path);
        files.insert(below.begin(), below.end());
      } else {
        files[path] = ReadWholeFile(Install() + "\\" + path);
      }
    } while (FindNextFileA(search.Get(), &data));
    return files;
  }

  void ExpectUntouchedInstallation() {
    EXPECT_EQ(Installed("a.txt"), "old a");
    EXPECT_EQ(Installed("lua\\main.lua"), "old main");
    EXPECT_EQ(KeyText(kName, "Version"), kInstalledVersion);
    // KeyText answers "(missing)" when the value cannot be read, so this asserts no update ever
    // marked the installation.
    EXPECT_EQ(KeyText(kName, "FirstAfterUpdate"), "(missing)");
  }

  void ExpectUpdatedInstallation() {
    EXPECT_EQ(Installed("a.txt"), "new a");
    // b.txt keeps digest "1" in both lists, so the update must not copy it even though the
    // server's bytes differ.
    EXPECT_EQ(Installed("b.txt"), "old b") << "unchanged in the list";
    EXPECT_EQ(Installed("lua\\main.lua"), "new main");
    EXPECT_FALSE(FileExists(Install() + "\\opt.txt")) << "optional and not installed";
    EXPECT_EQ(KeyText(kName, "Version"), kServerVersion);
    EXPECT_EQ(KeyText(kName, "UpdateTime"), Today());
    EXPECT_EQ(KeyText(kName, "FirstAfterUpdate"), "1");
  }

  // The restarted assistant took the custom script request.
  void ExpectRestartedAssistantAskedForTheScript() {
    const std::string request = PeerText("ZEL_Assistant", kName, ostrel::kDoCustomLuaFileCmd, "CustomLuaFile.lua");
    ASSERT_TRUE(WaitForRecordLine(Assistant(), request, 10000));
    const std::vector<std::string> record = RecordOf(Assistant());
    ASSERT_GE(record.size(), 2u);
    // The request must directly follow a "started" line, which shows it came from a newly launched
    // process and not from the one that was running.
    EXPECT_EQ(record[record.size() - 2], "started");
    EXPECT_EQ(record.back(), request);
  }

  // Sets the configuration the next command fetches: a failed single-file
  // download clears the fetched flag.
  void UseConfiguration(int updateMode, const std::string& serverVersion = kServerVersion) {
    SetServerAnswers(R"({"1": )" + Configuration(updateMode, serverVersion) + "}");
    // The expected "no" also shows the service has handled the command, so the next step sees the
    // new configuration.
    EXPECT_EQ(AskAndWait(ostrel::kDownLoadFileCmd, kFailingDownload), "no");
  }

  // Log line count at the start of the test, set in SetUp.
  size_t from_ = 0;
  static ProcessResult installed_;
  static bool serviceWasGone_;
};

ProcessResult UpdateRoad::installed_;
bool UpdateRoad::serviceWasGone_ = false;

TEST_F(UpdateRoad, TheAutomaticCheckUpdatesWithConsentAndRestartsTheAssistant) {
  StandIn assistant(Assistant(), "");
  StandIn pop(Pop(), "UserConfirmCmd=yes");
  ASSERT_TRUE(assistant.started() && pop.started());
  Send(ostrel::kAutoCheckNewVersionCmd, "");
  ASSERT_TRUE(WaitForLine(from_, kName, "UpdateOneAssistant Force Success!", 1, kRunTimeoutMs));
  ExpectUpdatedInstallation();
  // The pop must get the confirmation, then the update notice, then the quit, in exactly this
  // order and nothing more.
  EXPECT_EQ(pop.Messages(), (std::vector<std::string>{PeerText("ZEL_Pop", kName, ostrel::kUserConfirmCmd, ""),
                                                      PeerText("ZEL_Pop", kName, ostrel::kUpdatePopCmd, ""),
                                                      PeerText("ZEL_Pop", kName, ostrel::kQuitCmd, "")}));
  ExpectRestartedAssistantAskedForTheScript();
  const std::vector<std::string> lines = LogLines();
  EXPECT_EQ(CountLines(lines, from_, "Msg", "Begin UpdateSelf_Auto"), 1u);
  EXPECT_EQ(CountLines(lines, from_, "Succeed", "User Select Yes or ReZiz not exist!!!!"), 1u);
  EXPECT_EQ(CountLines(lines, from_, "CreateProcessAsUserSuccess", Assistant()), 1u);
}

// The downloads still complete (the "DownLoad Necessary File" line), but the decline stops the run
// before any replacement.
TEST_F(UpdateRoad, ADeclineInThePopUpLeavesTheInstallFolderUntouched) {
  StandIn pop(Pop(), "UserConfirmCmd=no");
  ASSERT_TRUE(pop.started());
  Send(ostrel::kAutoCheckNewVersionCmd, "");
  ASSERT_TRUE(WaitForLine(from_, kName, "UpdateOneAssistant Force Failed!", 1, kRunTimeoutMs));
  const std::vector<std::string> lines = LogLines();
  EXPECT_EQ(CountLines(lines, from_, "Failed", "User Select No!!!!"), 1u);
  EXPECT_EQ(CountLines(lines, from_, "Succeed", "DownLoad Necessary File"), 1u);
  ExpectUntouchedInstallation();
  EXPECT_EQ(pop.Messages(), std::vector<std::string>{PeerText("ZEL_Pop", kName, ostrel::kUserConfirmCmd, "")});
}

TEST_F(UpdateRoad, TheManualCheckAsksTheAssistantFirstAndReportsItsYes) {
  StandIn assistant(Assistant(), "UserConfirmCmd=yes");
  ASSERT_TRUE(assistant.started());
  EXPECT_EQ(AskAndWait(ostrel::kCheckNewVersionCmd, ""), "yes");
  ASSERT_TRUE(WaitForLine(from_, kName, "UpdateOneAssistant Manual Success!", 1, kRunTimeoutMs));
  ExpectUpdatedInstallation();
  // The tag joins kName with "ZEL_PopUpdatePopCmd" and no separator, as the service logs it.
  EXPECT_EQ(CountLines(LogLines(), from_, std::string(kName) + "ZEL_PopUpdatePopCmd", "No Find reZiz Pipe !!!"), 1u);
  ExpectRestartedAssistantAskedForTheScript();
}

TEST_F(UpdateRoad, ACheckDuringARunIsRefusedAndTheRunGoesOn) {
  StandIn pop(Pop(), "UserConfirmCmd=yes");
  ASSERT_TRUE(pop.started());
  Send(ostrel::kAutoCheckNewVersionCmd, "");
  // The automatic run is still going when this arrives, so the manual check must be refused while
  // the first run completes.
  EXPECT_EQ(AskAndWait(ostrel::kCheckNewVersionCmd, ""), "no");
  ASSERT_TRUE(WaitForLine(from_, kName, "UpdateOneAssistant Force Success!", 1, kRunTimeoutMs));
  EXPECT_EQ(CountLines(LogLines(), from_, kName, "UpdateOneAssistant refused: another update run is in progress"), 1u);
  ExpectUpdatedInstallation();
}

TEST_F(UpdateRoad, WithUpdateModeZeroNeitherCheckRuns) {
  // Mode 0 turns both the manual and the automatic check away.
  UseConfiguration(0);
  EXPECT_EQ(AskAndWait(ostrel::kCheckNewVersionCmd, ""), "no");
  Send(ostrel::kAutoCheckNewVersionCmd, "");
  ASSERT_TRUE(WaitForLine(from_, kName, "AutoUpdateOneAssistant_Thread NoNeed AutoUpdate!"));
  EXPECT_EQ(CountLines(LogLines(), from_, kName, "ManualUpdateOneAssistant_Thread NoNeed AutoUpdate!"), 1u);
  ExpectUntouchedInstallation();
  // Switches back to mode 1 and clears the fetched flag, so the next command fetches the usual
  // configuration again.
  UseConfiguration(1);
}

// extra.txt is in no installed list, so nothing limits its bytes and the download is accepted.
TEST_F(UpdateRoad, DownLoadFileCmdFetchesOneFileIntoTheInstallFolder) {
  EXPECT_EQ(AskAndWait(ostrel::kDownLoadFileCmd, "extra.txt"), "yes");
  EXPECT_EQ(Installed("extra.txt"), "a single file");
  const std::vector<std::string> lines = LogLines();
  EXPECT_EQ(CountLines(lines, from_, "strLocalDownLoadFile", Install() + "\\extra.txt"), 1u);
  EXPECT_EQ(CountLines(lines, from_, "strRemoteFile", HttpBase() + "/quenbar/road/extra.txt"), 1u);
}

TEST_F(UpdateRoad, DownLoadFileCmdReplacesAFileOnlyWithTheBytesTheInstalledListNames) {
  WriteWholeFile(Install() + "\\extra.txt", "installed extra");
  // The list names 19 bytes with another hash, so the 13 served bytes of "a single file" must be
  // refused.
  WriteWholeFile(Install() + "\\Digest.xml", SignedList({EntryFor("", "extra.txt", "1", "another single file")}));
  EXPECT_EQ(AskAndWait(ostrel::kDownLoadFileCmd, "extra.txt"), "no");
  EXPECT_EQ(Installed("extra.txt"), "installed extra");
  // The partial download must be removed, not left beside the file.
  EXPECT_FALSE(FileExists(Install() + "\\extra.txt.download"));
  EXPECT_EQ(CountLines(LogLines(), from_, "VerifyFailed",
                       Install() + "\\extra.txt: Size 13 where the list says 19, SHA256 " +
                           ostrel::FactsOfBytes("a single file").sha256 + " where the list says " +
                           ostrel::FactsOfBytes("another single file").sha256),
            1u);

  // Longer than the installed entry's Size: the download stops there.
  WriteWholeFile(Install() + "\\Digest.xml", SignedList({EntryFor("", "extra.txt", "1", "short")}));
  EXPECT_EQ(AskAndWait(ostrel::kDownLoadFileCmd, "extra.txt"), "no");
  EXPECT_EQ(Installed("extra.txt"), "installed extra");
  EXPECT_FALSE(FileExists(Install() + "\\extra.txt.download"));

  // With the list naming exactly the served bytes, the same command now succeeds and replaces the
  // file.
  WriteWholeFile(Install() + "\\Digest.xml", SignedList({EntryFor("", "extra.txt", "1", "a single file")}));
  EXPECT_EQ(AskAndWait(ostrel::kDownLoadFileCmd, "extra.txt"), "yes");
  EXPECT_EQ(Installed("extra.txt"), "a single file");
  EXPECT_FALSE(FileExists(Install() + "\\extra.txt.download"));
}

// A failed download clears the fetched flag, so the following command fetches the configuration
// once more.
TEST_F(UpdateRoad, AFailedDownLoadFileCmdAnswersNoAndTheNextCommandFetchesAgain) {
  EXPECT_EQ(AskAndWait(ostrel::kDownLoadFileCmd, kFailingDownload), "no");
  // Counts only lines after the failing command, so exactly one fetch is logged for the second
  // one.
  const size_t after = LogLines().size();
  EXPECT_EQ(AskAndWait(ostrel::kDownLoadFileCmd, "extra.txt"), "yes");
  EXPECT_EQ(CountLines(LogLines(), after, "MSG", "GetConfigFromServer Success in DoCmd."), 1u);
}

TEST_F(UpdateRoad, AnUpdateWhoseListsCarrySizeSha256AndVersionInstallsCompletely) {
  OfferUpdateWithIntegrity();
  Send(ostrel::kAutoCheckNewVersionCmd, "");
  ASSERT_TRUE(WaitForLine(from_, kName, "UpdateOneAssistant Force Success!", 1, kRunTimeoutMs));
  ExpectUpdatedInstallation();
  // The signed list itself is installed byte for byte from the server.
  EXPECT_EQ(Installed("Digest.xml"), ReadWholeFile(Server() + "\\Digest.xml"));
  // After a completed replacement neither the journal nor the backup folder remains.
  EXPECT_FALSE(FileExists(Install() + "\\DownLoad.journal"));
  EXPECT_FALSE(FileExists(Install() + "\\DownLoad.previous"));
  ExpectRestartedAssistantAskedForTheScript();
}

// A fault of the update: how it is made, the log line that tells it, and
// how it is cleared again.
class FaultyUpdate;

// One fault case for FaultyUpdate: make sets it up before the run, logLine gives the tag and
// message the failed run must log once, clear undoes it for the second run.
struct RoadFault {
  const char* name;
  std::function<void(FaultyUpdate&)> make;
  // A function, so names built from run-time paths and hashes are computed when the test runs.
  std::function<std::pair<std::string, std::string>()> logLine;  // tag, message
  std::function<void(FaultyUpdate&)> clear;
};

class FaultyUpdate : public UpdateRoad, public ::testing::WithParamInterface<RoadFault> {
 public:
  // Sets the configuration and makes the service fetch it at once, through UseConfiguration's
  // failing download.
  void ServerVersionIs(const std::string& version) { UseConfiguration(1, version); }
  // A file the test holds open, as a running program would.
  zel::UniqueHandle held;
};

// The first run must fail, leaving the installation byte for byte as before; once the fault is
// cleared, a second run must install everything.
TEST_P(FaultyUpdate, LeavesTheInstallationAsItWasAndTheNextRunInstallsCompletely) {
  OfferUpdateWithIntegrity();
  // Snapshot taken before make, so the comparison covers anything the fault or the failed run
  // could change.
  const std::map<std::string, std::string> before = InstalledFiles();
  GetParam().make(*this);
  // Counted after make, since a case may itself produce log lines, e.g. through ServerVersionIs.
  const size_t from = LogLines().size();
  Send(ostrel::kAutoCheckNewVersionCmd, "");
  ASSERT_TRUE(WaitForLine(from, kName, "UpdateOneAssistant Force Failed!", 1, kRunTimeoutMs));
  const std::pair<std::string, std::string> line = GetParam().logLine();
  EXPECT_EQ(CountLines(LogLines(), from, line.first, line.second), 1u) << line.first << "== " << line.second;
  EXPECT_EQ(InstalledFiles(), before);
  EXPECT_EQ(KeyText(kName, "Version"), kInstalledVersion);
  EXPECT_EQ(KeyText(kName, "FirstAfterUpdate"), "(missing)");
  EXPECT_FALSE(FileExists(Install() + "\\DownLoad.journal"));
  EXPECT_FALSE(FileExists(Install() + "\\DownLoad.previous"));

  GetParam().clear(*this);
  const size_t again = LogLines().size();
  Send(ostrel::kAutoCheckNewVersionCmd, "");
  ASSERT_TRUE(WaitForLine(again, kName, "UpdateOneAssistant Force Success!", 1, kRunTimeoutMs));
  ExpectUpdatedInstallation();
  EXPECT_EQ(Installed("Digest.xml"), ReadWholeFile(Server() + "\\Digest.xml"));
}

// Where the service keeps a downloaded file before the replacement, e.g. "lua\main.lua" gives
// "...\DownLoad\lua\main.lua".
std::string DownloadOf(const std::string& name) { return Install() + "\\DownLoad\\" + name; }

// The server answers the script's download as given; everything else as usual.
constexpr char kScriptPath[] = "/quenbar/road/lua/main.lua";

void AnswerTheScriptWith(const std::string& answer) {
  // The server answers are extended with a "paths" entry that applies only to the script's url.
  SetServerAnswers(R"({"1": )" + Configuration(1) + R"(, "paths": {")" + kScriptPath + R"(": )" + answer + "}}");
}

// The same answers SetUp gives.
void AnswerTheScriptAsUsual() { SetServerAnswers(R"({"1": )" + Configuration(1) + "}"); }

std::pair<std::string, std::string> TheScriptsDownloadFailed() {
  // Tag "Failed"; the message is the local download path followed at once by the remote url, with
  // no separator.
  return std::make_pair(std::string("Failed"), DownloadOf("lua\\main.lua") + HttpBase() + kScriptPath);
}

// The server's own copy of the script, with the bytes the list names: only
// the scheme can refuse it.
std::string LocalScriptUrl() {
  // Points at the same file the list was built for, so only the file: scheme can make the download
  // fail.
  std::string url = "file:///" + Server() + "\\lua\\main.lua";
  for (size_t at = url.find_first_of("\\ "); at != std::string::npos; at = url.find_first_of("\\ ", at)) {
    url.replace(at, 1, url[at] == ' ' ? "%20" : "/");
  }
  return url;
}

// Every script fault makes the script's download fail with the same log line, and clearing
// restores the usual answers.
RoadFault ScriptAnsweredWith(const char* name, std::function<std::string()> answer) {
  return RoadFault{name, [answer](FaultyUpdate&) { AnswerTheScriptWith(answer()); }, TheScriptsDownloadFailed,
                   [](FaultyUpdate&) { AnswerTheScriptAsUsual(); }};
}

// Each case is named after its name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, FaultyUpdate,
    ::testing::Values(
        RoadFault{"WrongBytes", [](FaultyUpdate&) { WriteWholeFile(Server() + "\\a.txt", "evil!"); },
                  [] {
                    return std::make_pair(std::string("VerifyFailed"),
                                          DownloadOf("\\a.txt: SHA256 ") +
                                              ostrel::FactsOfBytes("evil!").sha256 + " where the list says " +
                                              ostrel::FactsOfBytes("new a").sha256);
                  },
                  [](FaultyUpdate&) { WriteWholeFile(Server() + "\\a.txt", "new a"); }},
        RoadFault{"LockedFileMidway",
                  [](FaultyUpdate& road) {
                    // Opened with read sharing only, so the service cannot write over the script
                    // during the copy.
                    road.held.Reset(CreateFileA((Install() + "\\lua\\main.lua").c_str(), GENERIC_READ,
                                                FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
                    ASSERT_TRUE(road.held);
                  },
                  [] { return std::make_pair(std::string("CopyFailed"), Install() + "\\lua\\main.lua"); },
                  [](FaultyUpdate& road) { road.held.Reset(); }},
        RoadFault{"OlderList",
                  [](FaultyUpdate& road) {
                    OfferUpdateWithIntegrity("1.0.8.0");
                    road.ServerVersionIs("1.0.8.0");
                  },
                  [] {
                    return std::make_pair(DownloadOf("Digest.xml"),
                                          std::string("List Version 1.0.8.0 is older than the installed Version ") +
                                              kInstalledVersion);
                  },
                  [](FaultyUpdate& road) {
                    OfferUpdateWithIntegrity();
                    road.ServerVersionIs(kServerVersion);
                  }},
        RoadFault{"ReplayedListOfAnotherVersion", [](FaultyUpdate&) { OfferUpdateWithIntegrity("1.0.8.0"); },
                  [] {
                    return std::make_pair(DownloadOf("Digest.xml"),
                                          std::string("List Version 1.0.8.0 is not the server version ") +
                                              kServerVersion);
                  },
                  [](FaultyUpdate&) { OfferUpdateWithIntegrity(); }},
        RoadFault{"UnparsableSignedList",
                  [](FaultyUpdate&) {
                    std::string list;
                    // Signed with the same test key as every other list, so the failure logged is
                    // the parse, not the signature.
                    zel_list_signer::SignList(
                        "<!DOCTYPE L [<!ENTITY x \"y\">]><L><FileInfo><File FileName=\"a.txt\"/></FileInfo></L>",
                        zel_list_signer::TestListPrivateKeyPem(), &list);
                    WriteWholeFile(Server() + "\\Digest_n.xml", list);
                  },
                  [] { return std::make_pair(DownloadOf("Digest_n.xml"), std::string("XML Parse Failed")); },
                  [](FaultyUpdate&) { OfferUpdateWithIntegrity(); }},
        ScriptAnsweredWith("CutDownload",
                           [] { return std::string(R"({"action": "truncate", "body": "new", "length": 8})"); }),
        ScriptAnsweredWith("MissingFile",
                           [] { return std::string(R"({"status": 404, "body": "<html>not found</html>"})"); }),
        ScriptAnsweredWith("RedirectToALocalFile",
                           [] { return R"({"status": 302, "headers": {"Location": ")" + LocalScriptUrl() + R"("}})"; }),
        // The entry's Size ends the endless body after a few bytes.
        ScriptAnsweredWith("EndlessDownload", [] { return std::string(R"({"action": "endless"})"); })),
    [](const ::testing::TestParamInfo<RoadFault>& info) { return std::string(info.param.name); });

// In a manual run the version check already keeps the server's version
// newer than the installed one; a replayed list of another version is what
// the list's own Version stops.
TEST_F(UpdateRoad, TheManualCheckRefusesAReplayedListOfAnotherVersion) {
  OfferUpdateWithIntegrity("1.0.8.0");
  const std::map<std::string, std::string> before = InstalledFiles();
  // The assistant's consent is only the start of the run; the list check fails afterwards.
  EXPECT_EQ(AskAndWait(ostrel::kCheckNewVersionCmd, ""), "yes");
  ASSERT_TRUE(WaitForLine(from_, kName, "UpdateOneAssistant Manual Failed!", 1, kRunTimeoutMs));
  EXPECT_EQ(CountLines(LogLines(), from_, Install() + "\\DownLoad\\Digest.xml",
                       std::string("List Version 1.0.8.0 is not the server version ") + kServerVersion),
            1u);
  EXPECT_EQ(CountLines(LogLines(), from_, "Failed", "DownLoadFileList_XML"), 1u);
  // A refused list leaves every installed file as it was.
  EXPECT_EQ(InstalledFiles(), before);
  EXPECT_EQ(KeyText(kName, "Version"), kInstalledVersion);
}

TEST_F(UpdateRoad, TheServiceUndoesAReplacementThatAStopCutShortWhenItStartsAgain) {
  // What a stop in the middle of the copy leaves: a.txt and the script
  // replaced, a new file created, the lists not yet reached.
  MakeFolders(Install() + "\\DownLoad.previous\\lua");
  WriteWholeFile(Install() + "\\DownLoad.previous\\a.txt", "old a");
  WriteWholeFile(Install() + "\\DownLoad.previous\\lua\\main.lua", "old main");
  WriteWholeFile(Install() + "\\a.txt", "new a");
  WriteWholeFile(Install() + "\\lua\\main.lua", "new main");
  WriteWholeFile(Install() + "\\new.txt", "new file");
  WriteWholeFile(Install() + "\\DownLoad.journal", "ZEL replacement journal 1\nB a.txt\nN new.txt\nB lua\\main.lua\n");
  // The undo happens at startup, which is why the service is restarted here.
  ASSERT_TRUE(RestartTheService());
  ASSERT_TRUE(WaitForLine(from_, "RestoreReplacement", Install() + "\\DownLoad.journal"));
  ASSERT_TRUE(WaitForLine(from_, "Restored", Install() + "\\a.txt"));
  ExpectUntouchedInstallation();
  EXPECT_FALSE(FileExists(Install() + "\\new.txt"));
  // Both are removed once the undo is done, possibly after the log line, hence the wait.
  EXPECT_TRUE(WaitUntilGone(Install() + "\\DownLoad.journal"));
  EXPECT_TRUE(WaitUntilGone(Install() + "\\DownLoad.previous"));

  // After the undo, a normal run still installs the whole update.
  Send(ostrel::kAutoCheckNewVersionCmd, "");
  ASSERT_TRUE(WaitForLine(from_, kName, "UpdateOneAssistant Force Success!", 1, kRunTimeoutMs));
  ExpectUpdatedInstallation();
}

// Each parameter is a file name that leads out of the install folder.
class UnsafeDownload : public UpdateRoad, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnsafeDownload, IsRefusedAndTouchesNothing) {
  // Served one level up, so a download that left the folder would succeed.
  WriteWholeFile(ServerFilesDir() + "\\evil.txt", "escaped");
  EXPECT_EQ(AskAndWait(ostrel::kDownLoadFileCmd, GetParam()), "no");
  EXPECT_EQ(CountLines(LogLines(), from_, "DownLoadFileRefused", GetParam()), 1u);
  // "..\evil.txt" from the install folder would land here.
  EXPECT_FALSE(FileExists(Root() + "\\Program Files\\evil.txt"));
  // Removed again so later cases and tests do not see it.
  DeleteFileA((ServerFilesDir() + "\\evil.txt").c_str());
}

INSTANTIATE_TEST_SUITE_P(Cases, UnsafeDownload,
                         ::testing::Values("..\\evil.txt", "lua\\..\\..\\evil.txt", "C:\\evil.txt",
                                           "\\\\host\\share\\evil.txt", "\\evil.txt"));

TEST_F(UpdateRoad, TimeCmdPassesTheServersAnswerToTheAssistantAndEmptyTextWhenItFails) {
  StandIn assistant(Assistant(), "");
  ASSERT_TRUE(assistant.started());
  // The "4" entry gives the server's answer to the time request.
  SetServerAnswers(R"({"1": )" + Configuration(1) + R"(, "4": {"status": 200, "body": "2026-12-12 08:30:00"}})");
  Send(ostrel::kTimeCmd, "");
  EXPECT_TRUE(assistant.WaitForMessage(PeerText("ZEL_Assistant", kName, ostrel::kTimeCmd, "2026-12-12 08:30:00"),
                                       10000));
  // With the connection dropped, the assistant must get the time command with empty text.
  SetServerAnswers(R"({"1": )" + Configuration(1) + R"(, "4": {"action": "drop"}})");
  Send(ostrel::kTimeCmd, "");
  EXPECT_TRUE(assistant.WaitForMessage(PeerText("ZEL_Assistant", kName, ostrel::kTimeCmd, ""), 10000));
}

}  // namespace
}  // namespace ostrel_test
