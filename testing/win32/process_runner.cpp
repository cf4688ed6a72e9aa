#include "testing/win32/process_runner.h"

#include <thread>

#include "common/win/unique_handle.h"

namespace zel_testing {
namespace {

// Reads the pipe until every writer has closed it.
std::string ReadAll(HANDLE pipe) {
  std::string output;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0) output.append(buffer, read);
  return output;
}

}  // namespace

ProcessResult RunProcess(const std::string& commandLine, DWORD timeoutMs) {
  ProcessResult result;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  zel::UniqueHandle readEnd, writeEnd;
  if (!CreatePipe(readEnd.Receive(), writeEnd.Receive(), &inherit, 0)) return result;
  SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd.Get();
  startup.hStdError = writeEnd.Get();
  PROCESS_INFORMATION info = {};
  std::string mutableLine = commandLine;
  if (!CreateProcessA(nullptr, &mutableLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
    return result;
  }
  zel::UniqueHandle process(info.hProcess), thread(info.hThread);
  result.started = true;
  writeEnd.Reset();  // so that the read ends when the child's copies close
  // Read while the child runs: one that writes more than the pipe holds
  // would otherwise wait for a reader until its time-out.
  std::thread reader([&result, &readEnd] { result.output = ReadAll(readEnd.Get()); });
  if (WaitForSingleObject(process.Get(), timeoutMs) != WAIT_OBJECT_0) {
    TerminateProcess(process.Get(), 255);
    WaitForSingleObject(process.Get(), INFINITE);
  } else {
    result.finished = true;
  }
  reader.join();
  GetExitCodeProcess(process.Get(), &result.exitCode);
  return result;
}

std::string ThisProgramDirectory() {
  char path[MAX_PATH] = {};
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string module(path, length);
  return module.substr(0, module.find_last_of('\\') + 1);
}

bool WaitForFile(const std::string& path, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(50);
  }
  return true;
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace zel_testing
