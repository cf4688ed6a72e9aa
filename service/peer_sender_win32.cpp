/*
 * Sends a command to one of the assistant's peer programs through that peer's named pipe and, when
 * the request asks, waits on a pair of named events for the user's answer. SendToAssistant and
 * SendToPop differ only in the name prefix and the text logged for a missing pipe. Each exchange
 * opens the pipe, writes one message and closes it before any answer event is created.
 * SignalCmdResult works the other way round: it opens an event that the assistant side created and
 * sets it. Log lines carry a tag built from the assistant name, the prefix and the command.
 */
#include "service/peer_sender_win32.h"

#include "common/win/unique_handle.h"
#include "service/service_names.h"

namespace ostrel {
namespace {

// Logged in place of an answer when a peer's pipe cannot be opened.
constexpr char kNoVelunePipe[] = "No Find Velune Pipe !!!";
constexpr char kNoReZizPipe[] = "No Find reZiz Pipe !!!";

// A null DACL: the user's programs in another session open and set them.
class OpenToEveryone {
 public:
  OpenToEveryone() {
    InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&descriptor_, TRUE, nullptr, FALSE);
    attributes_ = SECURITY_ATTRIBUTES{sizeof attributes_, &descriptor_, FALSE};
  }
  SECURITY_ATTRIBUTES* get() { return &attributes_; }

 private:
  SECURITY_DESCRIPTOR descriptor_;
  SECURITY_ATTRIBUTES attributes_;
};

}  // namespace

PeerSender::PeerSender(LogSink& log, const std::string& assistantName) : log_(log), assistantName_(assistantName) {}

bool PeerSender::SendToPeer(const char* prefix, const char* missingText, const PeerRequest& request) {
  const std::string tag = assistantName_ + prefix + request.command;
  {
    // The handle closes at the end of this block, so the pipe is closed before the answer events
    // are created.
    zel::UniqueHandle pipe(CreateFileA(PeerPipeName(prefix, assistantName_).c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!pipe) {
      log_.LogWrite(missingText, tag.c_str());
      // A missing pipe is not treated as an error: the request decides the result, and no wait
      // follows even when wait is set.
      return request.resultWhenMissing;
    }
    const std::string message = PeerMessage(prefix, assistantName_, request.command, request.data);
    DWORD written = 0;
    WriteFile(pipe.Get(), message.data(), static_cast<DWORD>(message.size()), &written, nullptr);
    // A short write returns false without logging and without waiting for an answer.
    if (written < message.size()) return false;
  }
  if (!request.wait) return true;

  OpenToEveryone security;
  zel::UniqueHandle no(CreateEventA(security.get(), FALSE, FALSE,
                                    PeerAnswerEventName(prefix, request.command, assistantName_, false).c_str()));
  zel::UniqueHandle yes(CreateEventA(security.get(), FALSE, FALSE,
                                     PeerAnswerEventName(prefix, request.command, assistantName_, true).c_str()));
  // If either event could not be created, the wait is skipped and the Error branch below logs it.
  const HANDLE events[] = {no.Get(), yes.Get()};
  // The no-answer event comes first: when both are set, the refusal wins.
  const DWORD waited = (no && yes) ? WaitForMultipleObjects(2, events, FALSE, request.timeoutMs) : WAIT_FAILED;
  no.Reset();
  yes.Reset();
  switch (waited) {
    case WAIT_OBJECT_0:
      log_.LogWrite("User Select No !!!", tag.c_str());
      return false;
    case WAIT_OBJECT_0 + 1:
      log_.LogWrite("User Select Yes !!!", tag.c_str());
      return true;
    case WAIT_TIMEOUT:
      log_.LogWrite("User Select TimeOut !!!", tag.c_str());
      return false;
    default:
      log_.LogWrite("User Select Error !!!", tag.c_str());
      return false;
  }
}

bool PeerSender::SendToAssistant(const PeerRequest& request) {
  return SendToPeer(kAssistantPrefix, kNoVelunePipe, request);
}

bool PeerSender::SendToPop(const PeerRequest& request) { return SendToPeer(kPopPrefix, kNoReZizPipe, request); }

void PeerSender::SignalCmdResult(const std::string& command, bool yes) {
  const std::string name = CommandResultEventName(command, yes, assistantName_);
  // The event must already exist; when the assistant side has not created it, only its name is
  // logged.
  zel::UniqueHandle event(OpenEventA(EVENT_ALL_ACCESS, FALSE, name.c_str()));
  if (!event) {
    log_.LogWrite("No Event", name.c_str());
    return;
  }
  SetEvent(event.Get());
}

}  // namespace ostrel
