// What one service process shares between its threads: the log, the shared
// server configuration, the server exchange, the gate of the update runs and
// the command dispatcher with its handlers attached.
#pragma once

#include "service/command_dispatcher.h"
#include "service/log_sink.h"
#include "service/run_gate.h"
#include "service/server_config.h"
#include "service/server_exchange.h"
#include "service/update_commands_win32.h"

namespace ostrel {

class ServiceContext {
 public:
  explicit ServiceContext(LogSink& log);
  ServiceContext(const ServiceContext&) = delete;
  ServiceContext& operator=(const ServiceContext&) = delete;

  LogSink& log() { return log_; }
  SharedServerConfig& config() { return config_; }
  ServerExchange& exchange() { return exchange_; }
  CommandDispatcher& dispatcher() { return dispatcher_; }

 private:
  void AttachHandlers();

  LogSink& log_;
  SharedServerConfig config_;
  ServerExchange exchange_;
  CommandDispatcher dispatcher_;
  RunGate runs_;
  UpdateServices updates_;
};

}  // namespace ostrel
