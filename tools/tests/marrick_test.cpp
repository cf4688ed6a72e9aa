#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/win/unique_handle.h"
#include "testing/win32/process_runner.h"

namespace {

using zel_testing::ProcessResult;
using zel_testing::Quoted;
using zel_testing::RunProcess;
using zel_testing::ThisProgramDirectory;

constexpr char kServiceName[] = "zelEBService";

// Runs Marrick.exe from the test folder (the current directory too).
ProcessResult Marrick(const std::string& arguments) {
  std::string line = Quoted(ThisProgramDirectory() + "Marrick.exe");
  if (!arguments.empty()) line += " " + arguments;
  return RunProcess(line);
}

zel::UniqueServiceHandle OpenTheService() {
  zel::UniqueServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!manager) return zel::UniqueServiceHandle();
  return zel::UniqueServiceHandle(OpenServiceA(manager.Get(), kServiceName, SERVICE_ALL_ACCESS));
}

// The service's registered configuration, valid while the holder lives.
class ServiceConfig {
 public:
  explicit ServiceConfig(SC_HANDLE service) : service_(service) {}
  bool Read() {
    DWORD needed = 0;
    return QueryServiceConfigA(service_, Get(), sizeof buffer_, &needed) != FALSE;
  }
  QUERY_SERVICE_CONFIGA* Get() { return reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer_); }

 private:
  SC_HANDLE service_;
  alignas(QUERY_SERVICE_CONFIGA) char buffer_[8192] = {};
};

DWORD StateOf(SC_HANDLE service) {
  SERVICE_STATUS status = {};
  return QueryServiceStatus(service, &status) ? status.dwCurrentState : 0;
}

bool WaitForState(SC_HANDLE service, DWORD state) {
  for (int i = 0; i < 200; ++i) {
    if (StateOf(service) == state) return true;
    Sleep(50);
  }
  return false;
}

// Each test starts with no service of that name and leaves none behind.
class MarrickTest : public ::testing::Test {
 protected:
  void SetUp() override { RemoveService(); }
  void TearDown() override { RemoveService(); }

  static void RemoveService() {
    zel::UniqueServiceHandle service = OpenTheService();
    if (!service) return;
    SERVICE_STATUS status;
    ControlService(service.Get(), SERVICE_CONTROL_STOP, &status);
    WaitForState(service.Get(), SERVICE_STOPPED);
    DeleteService(service.Get());
  }
};

struct ArgumentCase {
  const char* arguments;
  const char* output;
};

class MarrickArguments : public MarrickTest, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(MarrickArguments, AreRejectedWithExitCodeOne) {
  ProcessResult result = Marrick(GetParam().arguments);
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.exitCode, 1u);
  EXPECT_EQ(result.output, GetParam().output);
  EXPECT_FALSE(OpenTheService());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarrickArguments,
    ::testing::Values(ArgumentCase{"", "Usage: to install|delete a service\nMarrick.exe -i|-d [service program path]\n"},
                      ArgumentCase{"-x", "Unknown command argument"},
                      ArgumentCase{"-i", "Need service binary file!\n"},
                      ArgumentCase{"-i no_such_program.exe", "Need service binary file!\n"},
                      ArgumentCase{"-d", "Open services failed!\n"}));

TEST_F(MarrickTest, InstallsARelativePathFromItsOwnFolderAndStartsIt) {
  ProcessResult result = Marrick("-i test_service.exe");
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.exitCode, 0u);
  EXPECT_EQ(result.output, "");

  zel::UniqueServiceHandle service = OpenTheService();
  ASSERT_TRUE(service);
  ServiceConfig registered(service.Get());
  ASSERT_TRUE(registered.Read());
  const QUERY_SERVICE_CONFIGA* config = registered.Get();
  EXPECT_STRCASEEQ(config->lpBinaryPathName, Quoted(ThisProgramDirectory() + "test_service.exe").c_str());
  EXPECT_EQ(config->dwServiceType, DWORD{SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS});
  EXPECT_EQ(config->dwStartType, DWORD{SERVICE_AUTO_START});
  EXPECT_EQ(config->dwErrorControl, DWORD{SERVICE_ERROR_NORMAL});
  EXPECT_STREQ(config->lpDisplayName, kServiceName);
  EXPECT_TRUE(WaitForState(service.Get(), SERVICE_RUNNING));
}

TEST_F(MarrickTest, RegistersAPathWithBlanksQuotedSoTheServiceStarts) {
  const std::string folder = ThisProgramDirectory() + "service with blanks\\";
  const std::string program = folder + "test_service.exe";
  CreateDirectoryA(folder.c_str(), nullptr);
  ASSERT_TRUE(CopyFileA((ThisProgramDirectory() + "test_service.exe").c_str(), program.c_str(), FALSE));
  ProcessResult result = Marrick("-i " + Quoted(program));
  EXPECT_EQ(result.exitCode, 0u) << result.output;

  zel::UniqueServiceHandle service = OpenTheService();
  ASSERT_TRUE(service);
  ServiceConfig registered(service.Get());
  ASSERT_TRUE(registered.Read());
  const QUERY_SERVICE_CONFIGA* config = registered.Get();
  EXPECT_STRCASEEQ(config->lpBinaryPathName, Quoted(program).c_str());
  EXPECT_TRUE(WaitForState(service.Get(), SERVICE_RUNNING));
  RemoveService();
  service.Reset();
  for (int i = 0; i < 100 && !DeleteFileA(program.c_str()); ++i) Sleep(50);  // until its process is gone
  RemoveDirectoryA(folder.c_str());
}

TEST_F(MarrickTest, LeavesAnExistingServiceAsItIs) {
  ASSERT_EQ(Marrick("-i test_service.exe").exitCode, 0u);
  ProcessResult again = Marrick("-i " + Quoted(ThisProgramDirectory() + "marker.exe"));
  EXPECT_EQ(again.exitCode, 0u);
  EXPECT_EQ(again.output, "Service registered!\n");

  zel::UniqueServiceHandle service = OpenTheService();
  ASSERT_TRUE(service);
  ServiceConfig registered(service.Get());
  ASSERT_TRUE(registered.Read());
  const QUERY_SERVICE_CONFIGA* config = registered.Get();
  EXPECT_NE(std::string(config->lpBinaryPathName).find("test_service.exe"), std::string::npos);
}

TEST_F(MarrickTest, DeletesARunningService) {
  ASSERT_EQ(Marrick("-i test_service.exe").exitCode, 0u);
  {
    zel::UniqueServiceHandle service = OpenTheService();
    ASSERT_TRUE(service);
    ASSERT_TRUE(WaitForState(service.Get(), SERVICE_RUNNING));
  }
  ProcessResult result = Marrick("-d");
  EXPECT_EQ(result.exitCode, 0u);
  EXPECT_EQ(result.output, "Delete service succeed!");
  EXPECT_FALSE(OpenTheService());

  ProcessResult again = Marrick("-d");
  EXPECT_EQ(again.exitCode, 1u);
  EXPECT_EQ(again.output, "Open services failed!\n");
}

}  // namespace
