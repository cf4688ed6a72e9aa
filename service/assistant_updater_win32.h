// CAssistantUpdater: the update context of one update run or one command
// handler, built from the settings key and its creator's values, with the
// operations of a run: the lists, the downloads and the replacement, the
// bridge to the user's session and the update flows. Created and destroyed
// on one thread: it pairs that thread's COM initialisation.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "common/win/com_apartment.h"
#include "common/win/unique_handle.h"
#include "service/file_list_index.h"
#include "service/log_sink.h"
#include "service/peer_sender_win32.h"
#include "service/update_plan.h"
#include "service/updater_paths.h"

namespace ostrel {

// The primary token of the user at the active console, or null.
HANDLE QueryConsoleUserToken();

// A list's attribute text (UTF-8) in the system code page.
std::string ListTextToAnsi(const std::string& utf8);

// Is the path the file of a module loaded in this process (exact text).
bool IsOwnModule(const std::string& path);

class CAssistantUpdater {
 public:
  using TokenSource = HANDLE (*)();

  CAssistantUpdater(LogSink& log, const std::string& assistantName, const std::string& serverUrl,
                    int32_t updateMode, const std::string& serverVersion,
                    TokenSource userToken = QueryConsoleUserToken);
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

  // Lists, downloads and replacement.
  bool DownLoadFileList_XML();
  bool DownloadFiles(bool necessary);
  bool CleanDownloadFolder(const std::string& folder);
  bool ProcessFileList(bool necessary);
  bool ReplaceFiles();
  bool QuitPeers();
  bool CopyDownloadTree(const std::string& folder);

  // The bridge to the user's session.
  bool SendToAssistant(const PeerRequest& request);
  bool SendToPop(const PeerRequest& request);
  void SignalCmdResult(const std::string& command, bool yes);
  void LaunchAssistant();

  // The update check and the two flows.
  bool NeedUpdate(bool automatic);
  bool UpdateSelf_Auto();
  bool UpdateSelf_Manual();
  bool AskUserConsent(bool automatic);
  // False when the assistant's pipe never took the request within the
  // bound (for instance nothing was started because nobody is logged on).
  bool CallCostumLuaScript(const std::string& scriptName);

 private:
  bool DownloadLists();
  bool FetchVerifiedList(const std::string& remote, const std::string& local, FileList* list);
  bool IsListVersionAccepted(const std::string& local, const std::string& listVersion);
  // The downloaded list of that kind as this context verified and parsed
  // it; null (logged) when it does not verify or parse.
  const FileList* DownloadedList(bool necessary);
  bool IsWhatTheListSays(const ListEntry& entry, const std::string& target);

  LogSink& m_log;
  int32_t m_nUpdateMode;
  std::string m_strAssistantName;
  std::string m_strServerUrl;
  std::string m_strInstallPath;
  std::string m_strServerVersion;
  zel::UniqueHandle m_userToken;
  int32_t m_bDontBotherme = 0;
  UpdaterPaths m_paths;
  PeerSender m_peers;
  // Its creators get COM on their thread for the context's lifetime.
  zel::ComApartment m_com;
  // Necessary and optional list, each read once per run.
  std::optional<FileList> m_downloadedLists[2];
};

}  // namespace ostrel
