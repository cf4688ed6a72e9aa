// Stands in for the assistant's programs on the sending side: writes one
// command into the service pipe as they do.
//
//   assistant_peer <command> [data]          "ZEL_Service" + command + "||" + data
//   assistant_peer --raw <text>              the text exactly as given
//   assistant_peer --wait <ms> <command> [data]
//       first creates the command's _Yes and _No result events, then sends,
//       then waits for one of them and prints "yes", "no" or "timeout".
//
// The service listens for one client at a time and not at all while it runs
// a command, so the send is retried for up to 20 s. Exit code 0 when the
// message was written (and, with --wait, an answer came), 1 otherwise.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/win/unique_handle.h"
#include "service/service_names.h"

namespace {

constexpr DWORD kRetryForMs = 20000;
constexpr DWORD kRetryStepMs = 50;

bool SendToService(const std::string& message) {
  const DWORD start = GetTickCount();
  for (;;) {
    zel::UniqueHandle pipe(CreateFileA(ostrel::ServicePipeName().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                       0, nullptr));
    if (pipe) {
      DWORD written = 0;
      return WriteFile(pipe.Get(), message.data(), static_cast<DWORD>(message.size()), &written, nullptr) &&
             written == message.size();
    }
    if (GetTickCount() - start > kRetryForMs) return false;
    Sleep(kRetryStepMs);
  }
}

zel::UniqueHandle ResultEvent(const std::string& command, bool yes) {
  SECURITY_DESCRIPTOR descriptor;
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE);  // open to the service's session
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, &descriptor, FALSE};
  return zel::UniqueHandle(
      CreateEventA(&attributes, FALSE, FALSE, ostrel::CommandResultEventName(command, yes).c_str()));
}

int SendAndWait(DWORD timeoutMs, const std::string& command, const std::string& data) {
  zel::UniqueHandle no = ResultEvent(command, false);
  zel::UniqueHandle yes = ResultEvent(command, true);
  if (!no || !yes) return 1;
  if (!SendToService(ostrel::ServiceCommandMessage(command, data))) return 1;
  const HANDLE events[] = {no.Get(), yes.Get()};
  switch (WaitForMultipleObjects(2, events, FALSE, timeoutMs)) {
    case WAIT_OBJECT_0:
      std::puts("no");
      return 0;
    case WAIT_OBJECT_0 + 1:
      std::puts("yes");
      return 0;
    default:
      std::puts("timeout");
      return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--raw") == 0) return SendToService(argv[2]) ? 0 : 1;
  if (argc >= 4 && std::strcmp(argv[1], "--wait") == 0) {
    return SendAndWait(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)), argv[3], argc > 4 ? argv[4] : "");
  }
  if (argc >= 2 && argv[1][0] != '-') {
    return SendToService(ostrel::ServiceCommandMessage(argv[1], argc > 2 ? argv[2] : "")) ? 0 : 1;
  }
  std::fprintf(stderr, "usage: assistant_peer [--wait <ms>] <command> [data] | --raw <text>\n");
  return 1;
}
