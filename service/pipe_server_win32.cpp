#include "service/pipe_server_win32.h"

#include <string>

#include "common/win/unique_handle.h"
#include "service/pipe_message.h"
#include "service/service_names.h"

namespace ostrel {
namespace {

constexpr DWORD kPauseBeforeCommandMs = 500;
// Peers write right after they connect. A client that stays silent longer
// would hold the one pipe instance and keep every later command out.
constexpr DWORD kFirstWriteTimeoutMs = 5000;

enum class ReadOutcome { kArrived, kSilent, kTooLong };

// The one inbound instance, read in message mode with overlapped I/O so
// that a read can be given up. Message mode makes the pipe report a message
// longer than the buffer instead of handing over its first part.
class CommandPipe {
 public:
  CommandPipe()
      : pipe_(CreateNamedPipeA(ServicePipeName().c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED,
                               PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE, 1, 0, 0, 0, nullptr)),
        event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

  bool IsOpen() const { return pipe_ && event_; }

  // Waits for a client; false when the pipe can no longer take one.
  bool Connect() {
    OVERLAPPED overlapped = Overlapped();
    if (ConnectNamedPipe(pipe_.Get(), &overlapped)) return true;
    switch (GetLastError()) {
      case ERROR_PIPE_CONNECTED:
        return true;
      case ERROR_IO_PENDING: {
        DWORD ignored = 0;
        return GetOverlappedResult(pipe_.Get(), &overlapped, &ignored, TRUE) != FALSE;
      }
      default:
        return false;
    }
  }

  // A failed read (the client went away) counts as arrived, with the bytes
  // that came before it.
  ReadOutcome Read(char* buffer, DWORD size, DWORD* read) {
    *read = 0;
    OVERLAPPED overlapped = Overlapped();
    if (!ReadFile(pipe_.Get(), buffer, size, nullptr, &overlapped)) {
      const DWORD error = GetLastError();
      if (error == ERROR_MORE_DATA) return ReadOutcome::kTooLong;
      if (error != ERROR_IO_PENDING) return ReadOutcome::kArrived;
      if (WaitForSingleObject(event_.Get(), kFirstWriteTimeoutMs) != WAIT_OBJECT_0) {
        CancelIo(pipe_.Get());
        GetOverlappedResult(pipe_.Get(), &overlapped, read, TRUE);  // a cancelled read ends at once
        *read = 0;
        return ReadOutcome::kSilent;
      }
    }
    if (!GetOverlappedResult(pipe_.Get(), &overlapped, read, FALSE) && GetLastError() == ERROR_MORE_DATA) {
      return ReadOutcome::kTooLong;
    }
    return ReadOutcome::kArrived;
  }

  void Disconnect() { DisconnectNamedPipe(pipe_.Get()); }

 private:
  OVERLAPPED Overlapped() {
    ResetEvent(event_.Get());
    OVERLAPPED overlapped = {};
    overlapped.hEvent = event_.Get();
    return overlapped;
  }

  zel::UniqueHandle pipe_;
  zel::UniqueHandle event_;
};

void RunCommand(const PipeServerContext& context, const PipeMessage& message) {
  Sleep(kPauseBeforeCommandMs);
  try {
    context.dispatcher->DoCmd(message.command, message.data);
  } catch (...) {
    // A command that ran out of memory must not end the command channel.
  }
}

void ServePipe(const PipeServerContext& context) {
  CommandPipe pipe;
  if (!pipe.IsOpen()) return;
  while (pipe.Connect()) {
    char buffer[kPipeReadLimit] = {};
    DWORD read = 0;
    const ReadOutcome outcome = pipe.Read(buffer, sizeof buffer, &read);
    pipe.Disconnect();
    if (outcome == ReadOutcome::kSilent) {
      context.log->LogWrite("a client wrote nothing within " + std::to_string(kFirstWriteTimeoutMs) + " ms",
                            "PipeClientSilent");
      continue;
    }
    if (outcome == ReadOutcome::kTooLong) {
      context.log->LogWrite("a message longer than " + std::to_string(kPipeReadLimit) + " bytes was dropped",
                            "PipeMessageTooLong");
      continue;
    }
    const auto message = ParsePipeMessage(buffer, read);
    if (!message) {
      context.log->LogWrite(std::string(buffer, read), "BadPipeMessage");
      continue;
    }
    RunCommand(context, *message);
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
