// CAssistantUpdater: the update context of one update run or one command
// handler, built from the settings key and its creator's values. Created
// and destroyed on one thread: it pairs that thread's COM initialisation.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "common/win/unique_handle.h"
#include "service/updater_paths.h"

namespace ostrel {

// The primary token of the user at the active console, or null.
HANDLE QueryConsoleUserToken();

class CAssistantUpdater {
 public:
  using TokenSource = HANDLE (*)();

  CAssistantUpdater(const std::string& assistantName, const std::string& serverUrl, int32_t updateMode,
                    const std::string& serverVersion, TokenSource userToken = QueryConsoleUserToken);
  ~CAssistantUpdater();
  CAssistantUpdater(const CAssistantUpdater&) = delete;
  CAssistantUpdater& operator=(const CAssistantUpdater&) = delete;

  int32_t updateMode() const { return m_nUpdateMode; }
  const std::string& assistantName() const { return m_strAssistantName; }
  const std::string& serverUrl() const { return m_strServerUrl; }
  const std::string& installPath() const { return m_strInstallPath; }
  const std::string& serverVersion() const { return m_strServerVersion; }
  HANDLE userToken() const { return m_userToken.Get(); }
  const UpdaterPaths& paths() const { return m_paths; }
  // Set when the user declined an automatic update.
  bool dontBotherMe() const { return m_bDontBotherme != 0; }
  void SetDontBotherMe() { m_bDontBotherme = 1; }

 private:
  int32_t m_nUpdateMode;
  std::string m_strAssistantName;
  std::string m_strServerUrl;
  std::string m_strInstallPath;
  std::string m_strServerVersion;
  zel::UniqueHandle m_userToken;
  int32_t m_bDontBotherme = 0;
  UpdaterPaths m_paths;
  bool m_comInitialised;
};

}  // namespace ostrel
