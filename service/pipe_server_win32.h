// The command pipe: one message per connection, each command run to its
// end before the next is read.
#pragma once

#include <windows.h>

#include "service/command_dispatcher.h"
#include "service/log_sink.h"

namespace ostrel {

struct PipeServerContext {
  CommandDispatcher* dispatcher;
  LogSink* log;
};

// Thread routine; its argument is a PipeServerContext that outlives it.
DWORD WINAPI PipeServer_Thread(LPVOID context);

}  // namespace ostrel
