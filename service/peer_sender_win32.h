// Sending to the assistant's programs in the user's session: a command into
// a peer's pipe with an optional wait for the answer, and the result events
// of commands the assistant side waits on. Needs no update context, so the
// command handlers that only answer use it alone.
#pragma once

#include <windows.h>

#include <string>

#include "service/log_sink.h"

namespace ostrel {

// What a peer exchange asks for: the command, its data, what a missing
// peer pipe means, and whether (and how long) to wait for the answer.
struct PeerRequest {
  const char* command;
  std::string data;
  bool resultWhenMissing;
  bool wait;
  DWORD timeoutMs;
};

class PeerSender {
 public:
  PeerSender(LogSink& log, const std::string& assistantName);

  bool SendToAssistant(const PeerRequest& request);
  bool SendToPop(const PeerRequest& request);
  void SignalCmdResult(const std::string& command, bool yes);

 private:
  bool SendToPeer(const char* prefix, const char* missingText, const PeerRequest& request);

  LogSink& log_;
  std::string assistantName_;
};

}  // namespace ostrel
