// The bridge to the user's session: a command into a peer's pipe with an
// optional wait for the user's answer, the result events of the assistant
// side, and the restart of the assistant through the elevation launcher.
#include <windows.h>

#include "service/assistant_updater_win32.h"
#include "service/service_names.h"
#include "service/settings_registry_win32.h"

namespace ostrel {
namespace {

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

bool CAssistantUpdater::SendToPeer(const char* prefix, const char* missingText, const PeerRequest& request) {
  const std::string tag = m_strAssistantName + prefix + request.command;
  {
    zel::UniqueHandle pipe(CreateFileA(PeerPipeName(prefix, m_strAssistantName).c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!pipe) {
      m_log.LogWrite(missingText, tag.c_str());
      return request.resultWhenMissing;
    }
    const std::string message = PeerMessage(prefix, m_strAssistantName, request.command, request.data);
    DWORD written = 0;
    WriteFile(pipe.Get(), message.data(), static_cast<DWORD>(message.size()), &written, nullptr);
    if (written < message.size()) return false;
  }
  if (!request.wait) return true;

  OpenToEveryone security;
  zel::UniqueHandle no(CreateEventA(security.get(), FALSE, FALSE,
                                    PeerAnswerEventName(prefix, request.command, m_strAssistantName, false).c_str()));
  zel::UniqueHandle yes(CreateEventA(security.get(), FALSE, FALSE,
                                     PeerAnswerEventName(prefix, request.command, m_strAssistantName, true).c_str()));
  const HANDLE events[] = {no.Get(), yes.Get()};
  // The no-answer event comes first: when both are set, the refusal wins.
  const DWORD waited = (no && yes) ? WaitForMultipleObjects(2, events, FALSE, request.timeoutMs) : WAIT_FAILED;
  no.Reset();
  yes.Reset();
  switch (waited) {
    case WAIT_OBJECT_0:
      m_log.LogWrite("User Select No !!!", tag.c_str());
      return false;
    case WAIT_OBJECT_0 + 1:
      m_log.LogWrite("User Select Yes !!!", tag.c_str());
      return true;
    case WAIT_TIMEOUT:
      m_log.LogWrite("User Select TimeOut !!!", tag.c_str());
      return false;
    default:
      m_log.LogWrite("User Select Error !!!", tag.c_str());
      return false;
  }
}

bool CAssistantUpdater::SendToAssistant(const PeerRequest& request) {
  return SendToPeer(kAssistantPrefix, kNoVelunePipe, request);
}

bool CAssistantUpdater::SendToPop(const PeerRequest& request) { return SendToPeer(kPopPrefix, kNoReZizPipe, request); }

void CAssistantUpdater::SignalCmdResult(const std::string& command, bool yes) {
  const std::string name = CommandResultEventName(command, yes, m_strAssistantName);
  zel::UniqueHandle event(OpenEventA(EVENT_ALL_ACCESS, FALSE, name.c_str()));
  if (!event) {
    m_log.LogWrite("No Event", name.c_str());
    return;
  }
  SetEvent(event.Get());
}

void CAssistantUpdater::LaunchAssistant() {
  if (!m_userToken) return;
  WriteFirstAfterUpdate(m_strAssistantName);
  std::string commandLine = LauncherCommandLine(m_strInstallPath);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  const bool started = CreateProcessAsUserA(m_userToken.Get(), nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0,
                                            nullptr, nullptr, &startup, &process) != FALSE;
  if (started) {
    // Nothing waits for the launcher.
    zel::UniqueHandle thread(process.hThread);
    zel::UniqueHandle launched(process.hProcess);
  }
  m_log.LogWrite(AssistantProgramPath(m_strInstallPath),
                 started ? "CreateProcessAsUserSuccess" : "CreateProcessAsUserFaild");
}

}  // namespace ostrel
