// The update check and the automatic and manual update flows of one
// update context.
#include <windows.h>

#include <ctime>

#include "service/assistant_updater_win32.h"
#include "service/service_names.h"
#include "service/settings_registry_win32.h"
#include "service/update_check.h"

namespace ostrel {
namespace {

constexpr int32_t kModeUnattended = 2;
constexpr DWORD kConsentTimeoutMs = 50000;
constexpr DWORD kUpdatePopTimeoutMs = 5000;
constexpr DWORD kPauseAfterPopConsentMs = 2000;
constexpr DWORD kPauseBeforeReplaceMs = 2000;
constexpr DWORD kLuaRequestTimeoutMs = 1000;
constexpr DWORD kLuaRetryPauseMs = 1000;
// Five minutes of tries: enough for a slow start, and a run whose restart
// started nothing (nobody logged on) still ends.
constexpr int kLuaRequestTries = 300;
constexpr char kCustomLuaScript[] = "CustomLuaFile.lua";

}  // namespace

// With update mode 0 the registry is not read, and the settings fields, settingsRead included,
// keep UpdateCheckInput's defaults for DecideNeedUpdate.
bool CAssistantUpdater::NeedUpdate(bool automatic) {
  UpdateCheckInput input;
  input.automatic = automatic;
  input.updateMode = m_nUpdateMode;
  input.serverVersion = m_strServerVersion;
  input.now = std::time(nullptr);
  if (m_nUpdateMode != 0) {
    UpdateSettings settings;
    input.settingsRead = ReadUpdateSettings(m_strAssistantName, &settings);
    input.updateTime = settings.updateTime;
    input.autoUpdate = settings.autoUpdate;
    input.updateTimeCycle = settings.updateTimeCycle;
    input.installedVersion = settings.version;
  }
  return DecideNeedUpdate(input);
}

// The automatic flow asks through SendToPop and pauses 2 s afterwards; the manual flow asks the
// assistant. Only a yes sends the update pop notice.
bool CAssistantUpdater::AskUserConsent(bool automatic) {
  bool yes;
  if (automatic) {
    yes = SendToPop(PeerRequest{kUserConfirmCmd, "", true, true, kConsentTimeoutMs});
    Sleep(kPauseAfterPopConsentMs);
  } else {
    yes = SendToAssistant(PeerRequest{kUserConfirmCmd, "", true, true, kConsentTimeoutMs});
  }
  // The notice's own result is ignored; the consent answer alone is returned.
  if (yes) SendToPop(PeerRequest{kUpdatePopCmd, "", false, false, kUpdatePopTimeoutMs});
  return yes;
}

// The list comes first, then the necessary files, then the optional ones, and the first failure
// stops the chain, so optional files are never fetched after a failed necessary download.
bool CAssistantUpdater::DownloadLists() {
  if (!DownLoadFileList_XML()) {
    m_log.LogWrite("DownLoadFileList_XML", "Failed");
    return false;
  }
  if (!DownloadFiles(true)) {
    m_log.LogWrite("DownLoad Necessary File", "Failed");
    return false;
  }
  m_log.LogWrite("DownLoad Necessary File", "Succeed");
  if (!DownloadFiles(false)) {
    m_log.LogWrite("DownLoad Unnecessary File", "Failed");
    return false;
  }
  m_log.LogWrite("DownLoad Unnecessary File", "Succeed");
  return true;
}

bool CAssistantUpdater::UpdateSelf_Auto() {
  m_log.LogWrite("Begin UpdateSelf_Auto", "Msg");
  // The flag is set when the user declines, and this flow never clears it, so every later
  // automatic run stops here before downloading.
  if (m_bDontBotherme) {
    m_log.LogWrite("m_bDontBotherme  ==  TRUE", "Failed");
    return false;
  }
  // Downloads precede consent here, whereas the manual flow asks first.
  if (!DownloadLists()) return false;
  // In unattended mode no consent is asked and the replacement follows the downloads directly.
  if (m_nUpdateMode != kModeUnattended) {
    m_log.LogWrite("Force to Update", "FORCE_UPDATE");
    if (!AskUserConsent(true)) {
      m_log.LogWrite("User Select No!!!!", "Failed");
      m_bDontBotherme = 1;
      return false;
    }
    m_log.LogWrite("User Select Yes or ReZiz not exist!!!!", "Succeed");
  }
  Sleep(kPauseBeforeReplaceMs);
  if (!ReplaceFiles()) {
    m_log.LogWrite("Replace File Error!!!!", "Failed");
    return false;
  }
  m_log.LogWrite("Replace File Succeed!!!!", "Succeed");
  m_log.LogWrite("Do CallCostumLuaScript!!!!", "Msg");
  // The script's result is ignored: once files are replaced the update reports success.
  CallCostumLuaScript(kCustomLuaScript);
  return true;
}

// Unlike the automatic flow, there is no declined-before check, no unattended bypass and no pause
// before replacing.
bool CAssistantUpdater::UpdateSelf_Manual() {
  m_log.LogWrite("Begin UpdateSelf_Manual", "Msg");
  if (!AskUserConsent(false)) {
    m_log.LogWrite("User Select No!!!!", "Failed");
    return false;
  }
  m_log.LogWrite("User Select Yes or ReZiz not exist!!!!", "Succeed");
  if (!DownloadLists()) return false;
  if (!ReplaceFiles()) {
    m_log.LogWrite("Replace File Error!!!!", "Failed");
    return false;
  }
  m_log.LogWrite("Replace File Succeed!!!!", "Succeed");
  m_log.LogWrite("Do CallCostumLuaScript!!!!", "Msg");
  CallCostumLuaScript(kCustomLuaScript);
  return true;
}

// Returns true on the first try the assistant accepts; after 300 refusals, each followed by a 1 s
// pause, it logs the assistant's name and returns false.
bool CAssistantUpdater::CallCostumLuaScript(const std::string& scriptName) {
  const PeerRequest request{kDoCustomLuaFileCmd, scriptName, false, false, kLuaRequestTimeoutMs};
  for (int tries = 0; tries < kLuaRequestTries; ++tries) {
    if (SendToAssistant(request)) return true;
    Sleep(kLuaRetryPauseMs);
  }
  m_log.LogWrite("CallCostumLuaScript gave up: the assistant's pipe never took the request",
                 m_strAssistantName.c_str());
  return false;
}

}  // namespace ostrel
