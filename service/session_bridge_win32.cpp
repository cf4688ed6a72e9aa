// The bridge to the user's session as the update context offers it: the
// peer exchanges (through its PeerSender) and the restart of the assistant
// through the elevation launcher.
#include <windows.h>

#include "service/assistant_updater_win32.h"
#include "service/service_names.h"
#include "service/settings_registry_win32.h"

namespace ostrel {

bool CAssistantUpdater::SendToAssistant(const PeerRequest& request) { return m_peers.SendToAssistant(request); }

bool CAssistantUpdater::SendToPop(const PeerRequest& request) { return m_peers.SendToPop(request); }

void CAssistantUpdater::SignalCmdResult(const std::string& command, bool yes) {
  m_peers.SignalCmdResult(command, yes);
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
