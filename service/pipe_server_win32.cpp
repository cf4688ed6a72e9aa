#include "service/pipe_server_win32.h"

#include "common/win/unique_handle.h"
#include "service/pipe_message.h"
#include "service/service_names.h"

namespace ostrel {
namespace {

constexpr DWORD kPauseBeforeCommandMs = 500;

void ServePipe(const PipeServerContext& context) {
  // The handle stays open for the life of the process.
  const HANDLE pipe = CreateNamedPipeA(ServicePipeName().c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_MESSAGE, 1, 0, 0,
                                       0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) return;
  for (;;) {
    if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return;
    char buffer[kPipeReadLimit] = {};
    DWORD read = 0;
    ReadFile(pipe, buffer, sizeof buffer, &read, nullptr);
    const auto message = ParsePipeMessage(buffer, read);
    DisconnectNamedPipe(pipe);
    if (!message) {
      context.log->LogWrite(std::string(buffer, read), "BadPipeMessage");
      continue;
    }
    Sleep(kPauseBeforeCommandMs);
    try {
      context.dispatcher->DoCmd(message->command, message->data);
    } catch (...) {
      // A command that ran out of memory must not end the command channel.
    }
  }
}

}  // namespace

DWORD WINAPI PipeServer_Thread(LPVOID context) {
  try {
    ServePipe(*static_cast<const PipeServerContext*>(context));
  } catch (...) {
    // Nothing restarts the pipe; the thread ends as on a pipe failure.
  }
  return 0;
}

}  // namespace ostrel
