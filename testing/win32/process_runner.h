// Starting the programs under test from a Windows test, with their
// standard output captured.
#pragma once

#include <windows.h>

#include <string>

namespace zel_testing {

struct ProcessResult {
  bool started = false;
  bool finished = false;  // false when it ran past the time-out and was ended
  DWORD exitCode = 0;
  std::string output;     // standard output and standard error together
};

ProcessResult RunProcess(const std::string& commandLine, DWORD timeoutMs = 30000);

// The folder of the running test program, with a trailing backslash.
std::string ThisProgramDirectory();

// Polls for a file until it exists or the time is up.
bool WaitForFile(const std::string& path, DWORD timeoutMs);

// Double quotes around a path for a command line.
std::string Quoted(const std::string& path);

}  // namespace zel_testing
