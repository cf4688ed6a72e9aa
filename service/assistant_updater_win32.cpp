/*
 * Builds and destroys the update context and fetches the primary token of the user at the active
 * console.
 */
#include "service/assistant_updater_win32.h"

#include <wtsapi32.h>

#include "service/settings_registry_win32.h"

namespace ostrel {

HANDLE QueryConsoleUserToken() {
  HANDLE token = nullptr;
  // Null when the call fails, for instance when no user is logged on at the console.
  if (!WTSQueryUserToken(WTSGetActiveConsoleSessionId(), &token)) return nullptr;
  return token;
}

CAssistantUpdater::CAssistantUpdater(LogSink& log, const std::string& assistantName, const std::string& serverUrl,
                                     int32_t updateMode, const std::string& serverVersion, TokenSource userToken)
    : m_log(log),
      m_nUpdateMode(updateMode),
      m_strAssistantName(assistantName),
      m_strServerUrl(serverUrl.empty() ? ReadServerUrl(assistantName) : serverUrl),
      m_strInstallPath(ReadInstallPath(assistantName)),
      m_strServerVersion(serverVersion),
      m_userToken(userToken()),
      m_paths(MakeUpdaterPaths(m_strServerUrl, m_strInstallPath)),
      m_peers(log, assistantName) {}

CAssistantUpdater::~CAssistantUpdater() = default;

}  // namespace ostrel
