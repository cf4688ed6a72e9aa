#include "service/service_names.h"

namespace ostrel {

std::string ServicePipeName() { return std::string(kPipeNamespace) + kAssistantName + kServicePrefix; }

std::string LogMutexName() { return std::string(kAssistantName) + "LogFileMutex"; }

std::string SettingsKeyPath(const std::string& assistantName) {
  return "Software\\Morvane\\Velune\\" + assistantName;
}

std::string CommandResultEventName(const std::string& command, bool yes) {
  return std::string("Global\\") + kServicePrefix + command + kAssistantName + (yes ? "_Yes" : "_No");
}

std::string ServiceCommandMessage(const std::string& command, const std::string& data) {
  return kServicePrefix + command + kMessageSeparator + data;
}

}  // namespace ostrel
