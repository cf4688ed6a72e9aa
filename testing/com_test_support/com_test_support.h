// Helpers of the Windows tests of our in-process COM servers: registration
// through regsvr32, registry reads under HKEY_CLASSES_ROOT and script
// clients run through cscript.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/win32/process_runner.h"

namespace zel_com_testing {

// Starts the command line without captured output and waits for it; the
// exit code, or ~0 when it did not start or finish in time.
DWORD RunAndWait(const std::string& commandLine, DWORD timeoutMs = 60000);

// regsvr32 [/u] /s <module>; true when it exits with 0.
bool Regsvr32(const std::string& modulePath, bool unregister);

bool ClassesRootKeyExists(const std::string& path);
// The string value (name empty: default) under HKEY_CLASSES_ROOT;
// "<missing>" when the key is absent, `whenNoValue` when the key lacks it.
std::string ClassesRootValue(const std::string& path, const std::string& name, const std::string& whenNoValue);

// "cscript.exe //nologo <script> [arguments]" with its output captured.
zel_testing::ProcessResult RunCscript(const std::string& scriptPath, const std::string& arguments = "");
// The non-empty lines of a script's output, without carriage returns.
std::vector<std::string> NonEmptyLines(const std::string& text);

// One expected registry value; "%MODULE%" in `expected` stands for the
// module's path.
struct RegistryValueCase {
  std::string key;
  std::string name;
  std::string expected;
};
std::string WithModulePath(std::string expected, const std::string& modulePath);

// A value table suite that registers the module once.
template <std::string (*ModulePath)()>
class RegisteredModule : public ::testing::TestWithParam<RegistryValueCase> {
 protected:
  static void SetUpTestSuite() { registered_ = Regsvr32(ModulePath(), false); }
  static inline bool registered_ = false;
};

}  // namespace zel_com_testing
