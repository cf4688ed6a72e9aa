/*
 * Maps command names to handlers and runs the matching handler after logging and a pre-command
 * check.
 */
#include "service/command_dispatcher.h"

namespace ostrel {

CommandDispatcher::CommandDispatcher(LogSink& log, std::function<bool()> preCommand)
    : log_(log), preCommand_(std::move(preCommand)) {}

void CommandDispatcher::SetHandler(const std::string& command, CommandHandler handler) {
  for (auto& entry : handlers_) {
    if (entry.first == command) {
      // A name already present keeps its place and gets the new handler.
      entry.second = std::move(handler);
      return;
    }
  }
  handlers_.emplace_back(command, std::move(handler));
}

bool CommandDispatcher::DoCmd(const std::string& command, const std::string& data) {
  log_.LogWrite(command, "DoCmd");
  log_.LogWrite(data, "strData");
  // If the check fails nothing runs and false is returned; an unknown command still gives true.
  if (!preCommand_()) return false;
  for (const auto& entry : handlers_) {
    if (entry.first == command) {
      entry.second(data);
      break;
    }
  }
  return true;
}

}  // namespace ostrel
