// DoCmd: logs the command, runs the pre-command step, then the handler of
// the command when it has one.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "service/log_sink.h"

namespace ostrel {

using CommandHandler = std::function<void(const std::string& data)>;

class CommandDispatcher {
 public:
  CommandDispatcher(LogSink& log, std::function<bool()> preCommand);

  // Attaches the handler of one command (names compared exactly).
  void SetHandler(const std::string& command, CommandHandler handler);
  bool DoCmd(const std::string& command, const std::string& data);

 private:
  LogSink& log_;
  std::function<bool()> preCommand_;
  std::vector<std::pair<std::string, CommandHandler>> handlers_;
};

}  // namespace ostrel
