/*
 * Test helpers register in-process COM servers through regsvr32, read what registration wrote
 * under HKEY_CLASSES_ROOT, and run script clients under cscript. RunAndWait starts a process
 * without capturing its output, while RunCscript goes through zel_testing::RunProcess and
 * NonEmptyLines splits the captured text. WithModulePath puts the module's path into an expected
 * registry value before it is compared.
 */
#include "testing/com_test_support/com_test_support.h"

#include <sstream>

#include "common/win/unique_handle.h"

namespace zel_com_testing {

DWORD RunAndWait(const std::string& commandLine, DWORD timeoutMs) {
  // CreateProcessA may write into its command line, so it gets a modifiable copy.
  std::string line = commandLine;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    return ~0u;
  }
  zel::UniqueHandle process(info.hProcess), thread(info.hThread);
  DWORD exitCode = ~0u;
  // On a timeout the exit code stays ~0 and nothing here ends the process.
  if (WaitForSingleObject(process.Get(), timeoutMs) == WAIT_OBJECT_0) GetExitCodeProcess(process.Get(), &exitCode);
  return exitCode;
}

// Without captured output: what registration starts may outlive regsvr32
// and would hold a pipe open.
bool Regsvr32(const std::string& modulePath, bool unregister) {
  return RunAndWait(std::string("regsvr32.exe ") + (unregister ? "/u " : "") + "/s " +
                    zel_testing::Quoted(modulePath)) == 0;
}

bool ClassesRootKeyExists(const std::string& path) {
  zel::UniqueRegKey key;
  return RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.Receive()) == ERROR_SUCCESS;
}

std::string ClassesRootValue(const std::string& path, const std::string& name, const std::string& whenNoValue) {
  zel::UniqueRegKey key;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) {
    // An absent key gives "<missing>", which callers can tell apart from whenNoValue for a key
    // that lacks the value.
    return "<missing>";
  }
  char data[1024] = {};
  // One byte is held back, so the zero-filled buffer stays terminated even when the stored value
  // fills the rest.
  DWORD size = sizeof data - 1;
  if (RegQueryValueExA(key.Get(), name.empty() ? nullptr : name.c_str(), nullptr, nullptr,
                       reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS) {
    return whenNoValue;
  }
  return data;
}

zel_testing::ProcessResult RunCscript(const std::string& scriptPath, const std::string& arguments) {
  std::string commandLine = "cscript.exe //nologo " + zel_testing::Quoted(scriptPath);
  if (!arguments.empty()) commandLine += " " + arguments;
  // Scripts get 60 s before RunProcess gives up on them.
  return zel_testing::RunProcess(commandLine, 60000);
}

std::vector<std::string> NonEmptyLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

std::string WithModulePath(std::string expected, const std::string& modulePath) {
  const size_t at = expected.find("%MODULE%");
  // Only the first "%MODULE%" is replaced; 8 is its length.
  if (at != std::string::npos) expected.replace(at, 8, modulePath);
  return expected;
}

}  // namespace zel_com_testing
