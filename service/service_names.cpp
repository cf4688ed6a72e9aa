#include "service/service_names.h"

namespace ostrel {

std::string ServicePipeName() { return std::string(kPipeNamespace) + kAssistantName + kServicePrefix; }

std::string LogMutexName() { return std::string(kAssistantName) + "LogFileMutex"; }

std::string SettingsKeyPath(const std::string& assistantName) {
  return "Software\\Morvane\\Velune\\" + assistantName;
}

std::string CommandResultEventName(const std::string& command, bool yes, const std::string& assistantName) {
  return std::string("Global\\") + kServicePrefix + command + assistantName + (yes ? "_Yes" : "_No");
}

std::string ServiceCommandMessage(const std::string& command, const std::string& data) {
  return kServicePrefix + command + kMessageSeparator + data;
}

std::string PeerPipeName(const std::string& prefix, const std::string& assistantName) {
  return kPipeNamespace + prefix + assistantName;
}

std::string PeerMessage(const std::string& prefix, const std::string& assistantName, const std::string& command,
                        const std::string& data) {
  return prefix + assistantName + command + kMessageSeparator + data;
}

std::string PeerAnswerEventName(const std::string& prefix, const std::string& command,
                                const std::string& assistantName, bool yes) {
  return "Global\\" + prefix + command + assistantName + (yes ? "_Yes" : "_No");
}

}  // namespace ostrel
