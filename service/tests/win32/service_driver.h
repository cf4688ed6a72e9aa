// Driving the loopback Ostrel under Wine's service manager from a test:
// its program and log, the lines it wrote, and commands sent as the
// assistant's programs send them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/win/unique_handle.h"
#include "testing/win32/process_runner.h"

namespace ostrel_test {

std::string LoopbackProgram();
std::string LogPath();
zel_testing::ProcessResult RunProgram(const std::string& program, const std::string& arguments);

std::vector<std::string> LogLines();
// "YYYY-MM-DD hh:mm:ss ==" is followed by the tag part and the message.
std::string Body(const std::string& line);
std::string Expected(const std::string& tag, const std::string& message);
size_t CountLines(const std::vector<std::string>& lines, size_t from, const std::string& tag,
                  const std::string& message);
// Waits for the n-th line after `from` that carries the tag and message.
bool WaitForLine(size_t from, const std::string& tag, const std::string& message, size_t n = 1,
                 DWORD timeoutMs = 20000);

zel::UniqueServiceHandle OpenTheService();
SERVICE_STATUS_PROCESS StatusOf(SC_HANDLE service);
bool WaitForState(SC_HANDLE service, DWORD state);
// Stops the service, waits for its process to end and starts it again.
bool RestartTheService();
// A deleted service that is still running stays registered until its
// process is gone; installing over it would only find it "registered".
bool WaitUntilServiceIsGone();

// Writes a command into the service pipe through the assistant_peer stand-in.
void Send(const std::string& command, const std::string& data);

}  // namespace ostrel_test
