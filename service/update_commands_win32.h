// The handlers of the update service's update commands: the two update
// checks (one thread per run), "DownLoadFileCmd" and "TimeCmd".
#pragma once

#include <windows.h>

#include <string>

#include "service/log_sink.h"
#include "service/run_gate.h"
#include "service/server_config.h"
#include "service/server_exchange.h"

namespace ostrel {

// What the handlers and the update threads share with the rest of the
// process; it outlives every thread.
struct UpdateServices {
  LogSink& log;
  SharedServerConfig& config;
  ServerExchange& exchange;
  RunGate& runs;
};

// Thread routines; the argument is an UpdateThreadStart, which they delete.
DWORD WINAPI AutoUpdateOneAssistant_Thread(LPVOID start);
DWORD WINAPI ManualUpdateOneAssistant_Thread(LPVOID start);

struct UpdateThreadStart {
  UpdateServices* services;
  std::string assistantName;
};

void OnCheckNewVersionCmd(UpdateServices& services);
void OnAutoCheckNewVersionCmd(UpdateServices& services);
void OnDownLoadFileCmd(UpdateServices& services, const std::string& data);
void OnTimeCmd(UpdateServices& services);

}  // namespace ostrel
