// The nesko module in the real Lua host, over registry fixtures.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "lua/tests/lua_host_win32.h"
#include "testing/win32/process_runner.h"

namespace {

using lua_host::RegistryFixture;
using lua_host::RunLua;

const char kIeKey[] = "SOFTWARE\\Microsoft\\Internet Explorer";
const char kRegistered[] = "SOFTWARE\\RegisteredApplications";

std::string BrowserText() {
  const lua_host::LuaRun run = RunLua("require('nesko') io.write(nesko.GetUserBrowser())");
  EXPECT_TRUE(run.finished);
  return run.output;
}

// Internet Explorer 11 only: both version values, nothing else registered.
class NeskoHost : public ::testing::Test {
 protected:
  void SetUp() override {
    registry_.SetText(HKEY_LOCAL_MACHINE, kIeKey, "svcVersion", "11.0.9600.17126");
    registry_.SetText(HKEY_LOCAL_MACHINE, kIeKey, "Version", "9.11.9600.17126");
  }

  // A browser registered the usual way: its RegisteredApplications entry
  // names a capabilities key under the same root.
  void Register(HKEY root, const std::string& name) {
    const std::string capabilities = "SOFTWARE\\Clients\\StartMenuInternet\\" + name + "\\Capabilities";
    registry_.CreateKey(root, capabilities);
    registry_.SetText(root, kRegistered, name, capabilities);
  }

  RegistryFixture registry_;
};

TEST_F(NeskoHost, RunsFromTheCommandLine) {
  zel_testing::ProcessResult result = zel_testing::RunProcess(
      zel_testing::Quoted(zel_testing::ThisProgramDirectory() + "lua.exe") +
      " -e \"require('nesko'); print(nesko.GetUserBrowser())\"");
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.exitCode, 0u);
  EXPECT_EQ(result.output, "11000000000000000000\r\n");
}

TEST_F(NeskoHost, RegistersTheModuleTable) {
  const lua_host::LuaRun run = RunLua(
      "local m = require('nesko') print(m == nesko, package.loaded.nesko == nesko, type(nesko.GetUserBrowser))");
  EXPECT_EQ(run.output, "true\ttrue\tfunction");
}

TEST_F(NeskoHost, Ie11AndChromeUnderTheMachine) {
  Register(HKEY_LOCAL_MACHINE, "Google Chrome");
  EXPECT_EQ(BrowserText(), "11000100000000000000");
}

TEST_F(NeskoHost, Ie8OnlyVersionValue) {
  registry_.DeleteValue(HKEY_LOCAL_MACHINE, kIeKey, "svcVersion");
  registry_.SetText(HKEY_LOCAL_MACHINE, kIeKey, "Version", "8.0.7601.17514");
  EXPECT_EQ(BrowserText(), "08000000000000000000");
}

TEST_F(NeskoHost, NoIeVersionAtAll) {
  registry_.DeleteValue(HKEY_LOCAL_MACHINE, kIeKey, "svcVersion");
  registry_.DeleteValue(HKEY_LOCAL_MACHINE, kIeKey, "Version");
  Register(HKEY_LOCAL_MACHINE, "Firefox");
  EXPECT_EQ(BrowserText(), "00010000000000000000");
}

TEST_F(NeskoHost, AnyArgumentGivesNil) {
  const lua_host::LuaRun run = RunLua(
      "require('nesko') print(nesko.GetUserBrowser(nil), nesko.GetUserBrowser(1), select('#', "
      "nesko.GetUserBrowser(false)))");
  EXPECT_EQ(run.output, "nil\tnil\t1");
}

TEST_F(NeskoHost, The360BrowserCountsUnderTheUserOnly) {
  const std::string uninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
  registry_.CreateKey(HKEY_LOCAL_MACHINE, uninstall + "360se6");
  EXPECT_EQ(BrowserText(), "11000000000000000000");
  registry_.CreateKey(HKEY_CURRENT_USER, uninstall + "360se6");
  EXPECT_EQ(BrowserText(), "11000000000100000000");
}

TEST_F(NeskoHost, OperaOnlyAsAnApplicationSubkey) {
  registry_.CreateKey(HKEY_LOCAL_MACHINE, "Software\\Classes\\Applications\\Opera.exe");
  EXPECT_EQ(BrowserText(), "11000001000000000000");
}

TEST_F(NeskoHost, SoftwareSubkeyCountsOnlyBesideRegisteredApplications) {
  registry_.CreateKey(HKEY_CURRENT_USER, "SOFTWARE\\SogouExplorer");
  EXPECT_EQ(BrowserText(), "11000000000000000000");
  registry_.CreateKey(HKEY_CURRENT_USER, kRegistered);
  EXPECT_EQ(BrowserText(), "11000000000000010000");
}

TEST_F(NeskoHost, LiebaoNeedsAppDataPath) {
  registry_.CreateKey(HKEY_LOCAL_MACHINE, kRegistered);
  registry_.CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\liebao");
  EXPECT_EQ(BrowserText(), "11000000000000000000");
  registry_.SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\liebao", "AppDataPath", "C:\\liebao");
  EXPECT_EQ(BrowserText(), "11000000000000000100");
}

TEST_F(NeskoHost, Maxthon3NeedsItsIconFile) {
  const std::string capabilities = std::string(kRegistered) + "\\Maxthon3\\Capabilities";
  registry_.SetText(HKEY_LOCAL_MACHINE, capabilities, "ApplicationIcon", "C:\\no such folder\\Maxthon.exe,0");
  EXPECT_EQ(BrowserText(), "11000000000000000000");
  const std::string icon = zel_testing::ThisProgramDirectory() + "lua.exe";
  registry_.SetText(HKEY_LOCAL_MACHINE, capabilities, "ApplicationIcon", icon + ",0");
  EXPECT_EQ(BrowserText(), "11000000000001000000");
}

}  // namespace
