#include "service/tests/win32/service_driver.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "service/log_reader/log_decoder.h"
#include "service/service_log_win32.h"
#include "service/tests/win32/wine_test_support.h"

namespace ostrel_test {

using zel_testing::ProcessResult;
using zel_testing::Quoted;
using zel_testing::ThisProgramDirectory;

std::string LoopbackProgram() { return ThisProgramDirectory() + "loopback\\Ostrel.exe"; }
std::string LogPath() { return ThisProgramDirectory() + "loopback\\" + ostrel::kLogFileName; }

ProcessResult RunProgram(const std::string& program, const std::string& arguments) {
  return zel_testing::RunProcess(Quoted(ThisProgramDirectory() + program) + " " + arguments);
}

std::vector<std::string> LogLines() { return ostrel::LogLines(ostrel::DecodeLog(ReadWholeFile(LogPath()))); }

std::string Body(const std::string& line) { return line.size() > 22 ? line.substr(22) : std::string(); }
std::string Expected(const std::string& tag, const std::string& message) { return tag + "== " + message; }

size_t CountLines(const std::vector<std::string>& lines, size_t from, const std::string& tag,
                  const std::string& message) {
  return static_cast<size_t>(std::count_if(lines.begin() + std::min(from, lines.size()), lines.end(),
                                           [&](const std::string& l) { return Body(l) == Expected(tag, message); }));
}

bool WaitForLine(size_t from, const std::string& tag, const std::string& message, size_t n, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < timeoutMs) {
    if (CountLines(LogLines(), from, tag, message) >= n) return true;
    Sleep(100);
  }
  return false;
}

constexpr char kServiceName[] = "zelEBService";

zel::UniqueServiceHandle OpenTheService() {
  zel::UniqueServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!manager) return zel::UniqueServiceHandle();
  return zel::UniqueServiceHandle(OpenServiceA(manager.Get(), kServiceName, SERVICE_ALL_ACCESS));
}

SERVICE_STATUS_PROCESS StatusOf(SC_HANDLE service) {
  SERVICE_STATUS_PROCESS status = {};
  DWORD needed = 0;
  QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof status, &needed);
  return status;
}

bool WaitForState(SC_HANDLE service, DWORD state) {
  for (int i = 0; i < 200; ++i) {
    if (StatusOf(service).dwCurrentState == state) return true;
    Sleep(50);
  }
  return false;
}

bool RestartTheService() {
  zel::UniqueServiceHandle service = OpenTheService();
  if (!service) return false;
  zel::UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, StatusOf(service.Get()).dwProcessId));
  SERVICE_STATUS status = {};
  if (!process || !ControlService(service.Get(), SERVICE_CONTROL_STOP, &status)) return false;
  if (WaitForSingleObject(process.Get(), 10000) != WAIT_OBJECT_0) return false;
  return StartServiceA(service.Get(), 0, nullptr) && WaitForState(service.Get(), SERVICE_RUNNING);
}

bool WaitUntilServiceIsGone() {
  for (int i = 0; i < 300; ++i) {
    if (!OpenTheService()) return true;
    Sleep(100);
  }
  return false;
}

void Send(const std::string& command, const std::string& data) {
  ProcessResult sent = RunProgram("assistant_peer.exe", command + " " + Quoted(data));
  ASSERT_TRUE(sent.finished);
  ASSERT_EQ(sent.exitCode, 0u) << command;
}

}  // namespace ostrel_test
