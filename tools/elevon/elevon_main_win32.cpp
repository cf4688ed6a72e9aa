// Elevon.exe <program>: starts the program through the shell's elevation
// prompt and exits at once; the exit code is always 0.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "tools/elevon/core/command_line_tokens.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  std::string program;
  if (!elevon::ProgramToLaunch(GetCommandLineA(), &program)) return 0;

  SHELLEXECUTEINFOA info = {};
  info.cbSize = sizeof info;
  info.lpVerb = "runas";
  info.lpFile = program.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExA(&info)) {
    std::string message = elevon::LaunchFailureMessage(GetLastError());
    if (!message.empty()) OutputDebugStringA(message.c_str());
  }
  return 0;
}
