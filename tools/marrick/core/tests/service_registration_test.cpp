/*
 * Exercises marrick::Run against a fake service manager and a fake environment, so every install
 * and delete path runs without a real service control manager. The fake manager returns preset
 * answers and records the name of each call in order, which lets tests assert the exact call
 * sequence. The fake environment serves a fixed folder and file list, records waits instead of
 * sleeping, and collects printed text. Each test sets the fakes' answers, runs once or more, then
 * checks the exit code, output and recorded calls.
 */
#include "tools/marrick/core/service_registration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace {

// A service manager that answers as told and records what was asked.
struct FakeManager : marrick::ServiceManager {
  bool connects = true;
  bool serviceExists = false;
  bool creates = true;
  bool queries = true;
  bool deletes = true;
  // Consumed front to back, one state per SendStop. Once it is empty, every further request
  // reports running, which is how a test reaches the ten-request limit.
  std::deque<uint32_t> stopStates;  // the state each stop request reports
  std::vector<std::string> calls;
  // The last path passed to Create, exactly as given, so tests can see the quoting.
  std::string createdPath;

  bool Connect() override { return Record("connect", connects); }
  bool OpenExisting() override { return Record("open", serviceExists); }
  bool Create(const std::string& path) override {
    createdPath = path;
    return Record("create", creates);
  }
  void Start() override { calls.push_back("start"); }
  bool QueryStatus() override { return Record("query", queries); }
  uint32_t SendStop() override {
    calls.push_back("stop");
    if (stopStates.empty()) return marrick::kStateRunning;
    uint32_t state = stopStates.front();
    stopStates.pop_front();
    return state;
  }
  bool Remove() override { return Record("delete", deletes); }

  // Logs the call's name, then returns the preset answer, so the calls list follows the order in
  // which Run used the interface.
  bool Record(const char* call, bool result) {
    calls.push_back(call);
    return result;
  }
};

struct FakeEnvironment : marrick::Environment {
  std::string directory = "C:\\Tools\\";
  std::vector<std::string> files;
  // Every requested wait in order, so a test can count waits without spending the time.
  std::vector<uint32_t> sleeps;
  // All printed texts joined with no separator, so consecutive messages appear run together.
  std::string output;

  std::string ModuleDirectory() override { return directory; }
  bool FileExists(const std::string& path) override {
    for (const auto& f : files)
      if (f == path) return true;
    return false;
  }
  void Sleep(uint32_t ms) override { sleeps.push_back(ms); }
  void Print(const char* text) override { output += text; }
};

// States that end the stop loop early: any value other than kStateRunning (4) does.
constexpr uint32_t kStopped = 1;
constexpr uint32_t kStopPending = 3;

class MarrickRun : public ::testing::Test {
 protected:
  // Takes a copy of the arguments and passes the fixture's fakes, so whatever a test set on them
  // beforehand shapes the run.
  int Run(std::vector<std::string> args) { return marrick::Run(args, manager, environment); }
  FakeManager manager;
  FakeEnvironment environment;
};

struct ArgumentCase {
  std::vector<std::string> args;
  const char* output;
};

class RejectedArguments : public MarrickRun, public ::testing::WithParamInterface<ArgumentCase> {};

// Ostrel.exe exists, so these cases fail on the arguments and not on a missing file; an empty
// calls list shows the manager was never touched.
TEST_P(RejectedArguments, PrintAndExitOneWithoutTouchingTheManager) {
  environment.files = {"Ostrel.exe"};
  EXPECT_EQ(Run(GetParam().args), 1);
  EXPECT_EQ(environment.output, GetParam().output);
  EXPECT_TRUE(manager.calls.empty());
}

// "-I" fails because the switch match is case-sensitive; a third argument after "-i" fails like a
// missing one, since Install needs exactly two.
INSTANTIATE_TEST_SUITE_P(
    Cases, RejectedArguments,
    ::testing::Values(ArgumentCase{{}, "Usage: to install|delete a service\nMarrick.exe -i|-d [service program path]\n"},
                      ArgumentCase{{"-x"}, "Unknown command argument"},
                      ArgumentCase{{"-I", "Ostrel.exe"}, "Unknown command argument"},
                      ArgumentCase{{"-i"}, "Need service binary file!\n"},
                      ArgumentCase{{"-i", "Missing.exe"}, "Need service binary file!\n"},
                      ArgumentCase{{"-i", "Ostrel.exe", "extra"}, "Need service binary file!\n"}));

TEST_F(MarrickRun, InstallResolvesARelativePathAgainstTheToolFolder) {
  environment.files = {"Ostrel.exe"};
  EXPECT_EQ(Run({"-i", "Ostrel.exe"}), 0);
  // The relative name is joined to the fake folder and wrapped in double quotes.
  EXPECT_EQ(manager.createdPath, "\"C:\\Tools\\Ostrel.exe\"");
  EXPECT_EQ(manager.calls, (std::vector<std::string>{"connect", "open", "create", "start"}));
  EXPECT_EQ(environment.output, "");
}

TEST_F(MarrickRun, InstallKeepsAPathWithADrive) {
  environment.files = {"D:\\Bank\\Ostrel.exe"};
  EXPECT_EQ(Run({"-i", "D:\\Bank\\Ostrel.exe"}), 0);
  EXPECT_EQ(manager.createdPath, "\"D:\\Bank\\Ostrel.exe\"");
}

TEST_F(MarrickRun, InstallQuotesAPathWithBlanks) {
  environment.directory = "C:\\Program Files\\Velune\\";
  environment.files = {"Ostrel.exe"};
  EXPECT_EQ(Run({"-i", "Ostrel.exe"}), 0);
  EXPECT_EQ(manager.createdPath, "\"C:\\Program Files\\Velune\\Ostrel.exe\"");
}

TEST_F(MarrickRun, InstallRefusesAPathLongerThanMaxPath) {
  // 255 characters plus the 9-character "C:\Tools\" prefix make 264, at least kMaxServicePath
  // (260), so the resolved path is empty and install stops before connecting.
  const std::string name(255, 'a');
  environment.files = {name};
  EXPECT_EQ(Run({"-i", name}), 1);
  EXPECT_EQ(environment.output, "Need service binary file!\n");
  EXPECT_TRUE(manager.calls.empty());
}

TEST_F(MarrickRun, InstallLeavesAnExistingServiceAlone) {
  environment.files = {"Ostrel.exe"};
  manager.serviceExists = true;
  EXPECT_EQ(Run({"-i", "Ostrel.exe"}), 0);
  EXPECT_EQ(environment.output, "Service registered!\n");
  EXPECT_EQ(manager.calls, (std::vector<std::string>{"connect", "open"}));
}

TEST_F(MarrickRun, InstallReportsManagerAndCreateFailures) {
  environment.files = {"Ostrel.exe"};
  manager.connects = false;
  EXPECT_EQ(Run({"-i", "Ostrel.exe"}), 1);
  EXPECT_EQ(environment.output, "openSCManager failed!\n");
  manager.connects = true;
  manager.creates = false;
  environment.output.clear();
  EXPECT_EQ(Run({"-i", "Ostrel.exe"}), 1);
  EXPECT_EQ(environment.output, "CreateService failed!\n");
}

TEST_F(MarrickRun, DeleteStopsARunningServiceWithOneRequest) {
  manager.serviceExists = true;
  // A single stop-pending answer ends the loop after one request and no wait, because only the
  // running state repeats it.
  manager.stopStates = {kStopPending};
  // Delete ignores the extra argument.
  EXPECT_EQ(Run({"-d", "ignored"}), 0);
  EXPECT_EQ(manager.calls, (std::vector<std::string>{"connect", "open", "query", "stop", "delete"}));
  EXPECT_TRUE(environment.sleeps.empty());
  EXPECT_EQ(environment.output, "Delete service succeed!");
}

TEST_F(MarrickRun, DeleteGivesUpStoppingAfterTenRequests) {
  manager.serviceExists = true;
  EXPECT_EQ(Run({"-d"}), 0);
  // With no preset states every stop reports running, so the loop runs its full ten requests with
  // a 500 ms wait after each, and the service is still removed afterwards.
  EXPECT_EQ(std::count(manager.calls.begin(), manager.calls.end(), "stop"), 10);
  EXPECT_EQ(environment.sleeps, std::vector<uint32_t>(10, 500));
  EXPECT_EQ(manager.calls.back(), "delete");
}

TEST_F(MarrickRun, DeleteStillDeletesWhenTheStatusQueryFails) {
  manager.serviceExists = true;
  manager.queries = false;
  EXPECT_EQ(Run({"-d"}), 0);
  // The two messages run together because Print adds no separator.
  EXPECT_EQ(environment.output, "Qurey service status failedDelete service succeed!");
  EXPECT_EQ(std::count(manager.calls.begin(), manager.calls.end(), "stop"), 0);
}

// Three runs share one fixture: first the service is missing, then removal fails after a stopped
// answer, then connecting fails. Output is cleared between runs, but the calls list keeps growing.
TEST_F(MarrickRun, DeleteReportsEachFailure) {
  EXPECT_EQ(Run({"-d"}), 1);
  EXPECT_EQ(environment.output, "Open services failed!\n");
  manager.serviceExists = true;
  manager.stopStates = {kStopped};
  manager.deletes = false;
  environment.output.clear();
  EXPECT_EQ(Run({"-d"}), 1);
  EXPECT_EQ(environment.output, "Delete service failed!");
  manager.connects = false;
  environment.output.clear();
  EXPECT_EQ(Run({"-d"}), 1);
  EXPECT_EQ(environment.output, "openSCManager failed!\n");
}

}  // namespace
