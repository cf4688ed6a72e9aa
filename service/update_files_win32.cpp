// The file steps of an update run: the two signed lists, the downloads of
// changed entries, the clean-up of the download folder and the copy of the
// download tree over the install folder.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstring>

#include "common/win/text.h"
#include "service/assistant_updater_win32.h"
#include "service/http_client_win32.h"
#include "service/list_signature.h"
#include "service/relative_path.h"
#include "service/service_names.h"
#include "service/settings_registry_win32.h"
#include "service/xml_list.h"

namespace ostrel {
namespace {

constexpr DWORD kPauseBeforeCopyMs = 500;
constexpr DWORD kPauseBetweenQuitsMs = 1000;
constexpr DWORD kQuitTimeoutMs = 3000;
constexpr DWORD kModuleLimit = 1024;
// Copies of these may fail: a browser or the service itself holds them.
const char* const kProtectedNames[] = {"zelEBService.exe", "Torvik.dll", "Torvik_x64.dll"};

std::string Utf8ToAnsi(const std::string& utf8) { return zel::FromWide(zel::ToWide(utf8, CP_UTF8), CP_ACP); }

bool IsProtectedName(const char* name) {
  for (const char* protectedName : kProtectedNames) {
    if (std::strcmp(name, protectedName) == 0) return true;
  }
  return false;
}

bool IsListFile(const char* name) {
  return lstrcmpiA(name, kListFileName) == 0 || lstrcmpiA(name, kOptionalListFileName) == 0;
}

// An exact-path search, as the optional list tests presence.
bool FileIsThere(const std::string& path) {
  WIN32_FIND_DATAA data;
  zel::UniqueFindHandle search(FindFirstFileA(path.c_str(), &data));
  return search.IsValid();
}

std::string JoinEntry(const std::string& root, const std::string& folder, const std::string& name) {
  return root + "\\" + folder + "\\" + name;
}

// Calls `visit` for each entry of the folder except "." and ".."; false
// when the folder cannot be searched.
template <typename Visit>
bool ForEachEntry(const std::string& folder, Visit visit) {
  WIN32_FIND_DATAA data;
  zel::UniqueFindHandle search(FindFirstFileA((folder + "\\*.*").c_str(), &data));
  if (!search) return false;
  do {
    if (std::strcmp(data.cFileName, ".") == 0 || std::strcmp(data.cFileName, "..") == 0) continue;
    if (!visit(data)) return true;
  } while (FindNextFileA(search.Get(), &data));
  return true;
}

bool IsFolder(const WIN32_FIND_DATAA& data) { return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

}  // namespace

bool IsOwnModule(const std::string& path) {
  zel::UniqueHandle process(
      OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, GetCurrentProcessId()));
  if (!process) return false;
  HMODULE modules[kModuleLimit];
  DWORD needed = 0;
  if (!EnumProcessModules(process.Get(), modules, sizeof modules, &needed)) return false;
  const DWORD count = std::min<DWORD>(needed / sizeof(HMODULE), kModuleLimit);
  for (DWORD i = 0; i < count; ++i) {
    char name[MAX_PATH] = {};
    if (GetModuleFileNameExA(process.Get(), modules[i], name, MAX_PATH) && path == name) return true;
  }
  return false;
}

bool CAssistantUpdater::FetchVerifiedList(const std::string& remote, const std::string& local) {
  if (!DownloadToFile(remote, local)) {
    m_log.LogWrite("DownLoad XML Failed", remote.c_str());
    return false;
  }
  if (!VerifyXMLSignature(local)) {
    m_log.LogWrite("VerifyXMLSignature Failed", local.c_str());
    return false;
  }
  return true;
}

bool CAssistantUpdater::DownLoadFileList_XML() {
  return FetchVerifiedList(m_paths.remoteList, m_paths.downloadedList) &&
         FetchVerifiedList(m_paths.remoteOptionalList, m_paths.downloadedOptionalList);
}

bool CAssistantUpdater::DownloadFiles(bool necessary) {
  if (necessary) CleanDownloadFolder(DownloadFolder(m_strInstallPath));
  return ProcessFileList(necessary);
}

bool CAssistantUpdater::CleanDownloadFolder(const std::string& folder) {
  return ForEachEntry(folder, [&](const WIN32_FIND_DATAA& data) {
    const std::string path = folder + "\\" + data.cFileName;
    if (IsFolder(data)) {
      if (data.cFileName[0] != '.') CleanDownloadFolder(path);
    } else if (IsListFile(data.cFileName)) {
      m_log.LogWrite(lstrcmpiA(data.cFileName, kListFileName) == 0 ? kListFileName : kOptionalListFileName,
                     "NoDelete");
    } else if (!DeleteFileA(path.c_str())) {
      m_log.LogWrite(path, "DeleteFailed");
    }
    return true;
  });
}

bool CAssistantUpdater::ProcessFileList(bool necessary) {
  CXmlList downloaded(Utf8ToAnsi);
  downloaded.Load(necessary ? m_paths.downloadedList : m_paths.downloadedOptionalList);
  // The installed list is read once per run and looked up by folder and name.
  CXmlList installedList(Utf8ToAnsi);
  installedList.Load(necessary ? m_paths.installedList : m_paths.installedOptionalList);
  const FileListIndex installed(installedList);

  bool result = true;
  for (const ListEntry& entry : ReadListEntries(downloaded)) {
    const std::string target = JoinEntry(DownloadFolder(m_strInstallPath), entry.path, entry.fileName);
    const std::string remote = m_strServerUrl + "/" + entry.path + "/" + entry.fileName;
    if (!IsContainedListEntry(entry.path, entry.fileName)) {
      // The service runs as LocalSystem: a name that leaves the folders is
      // never downloaded, and the run stops before the replacement.
      m_log.LogWrite(target + remote, "Failed");
      m_log.LogWrite(entry.path + "\\" + entry.fileName, "OutsideInstallFolder");
      result = false;
      continue;
    }
    if (!necessary && !FileIsThere(JoinEntry(m_strInstallPath, entry.path, entry.fileName))) continue;
    if (!installed.IsFileChanged(entry.path, entry.fileName, entry.digest)) continue;
    if (DownloadToFile(remote, target)) {
      m_log.LogWrite(remote, "Success");
    } else {
      m_log.LogWrite(target + remote, "Failed");
      result = false;
    }
  }
  return result;
}

bool CAssistantUpdater::QuitPeers() {
  SendToPop(PeerRequest{kQuitCmd, "", true, true, kQuitTimeoutMs});
  Sleep(kPauseBetweenQuitsMs);
  return SendToAssistant(PeerRequest{kQuitCmd, "", true, true, kQuitTimeoutMs});
}

bool CAssistantUpdater::ReplaceFiles() {
  QuitPeers();
  Sleep(kPauseBeforeCopyMs);
  if (!CopyDownloadTree(DownloadFolder(m_strInstallPath))) return false;
  WriteVersion(m_strAssistantName, m_strServerVersion);
  WriteUpdateTime(m_strAssistantName);
  LaunchAssistant();
  return true;
}

bool CAssistantUpdater::CopyDownloadTree(const std::string& folder) {
  const std::string downloadFolder = DownloadFolder(m_strInstallPath);
  const std::string relative = folder.size() > downloadFolder.size() ? folder.substr(downloadFolder.size() + 1) : "";
  bool result = true;
  // Files first, then the subfolders.
  ForEachEntry(folder, [&](const WIN32_FIND_DATAA& data) {
    if (IsFolder(data)) return true;
    const std::string source = folder + "\\" + data.cFileName;
    const std::string target = m_strInstallPath + "\\" + relative + (relative.empty() ? "" : "\\") + data.cFileName;
    if (CopyFileA(source.c_str(), target.c_str(), FALSE)) {
      m_log.LogWrite(source, "CopySuccess");
      return true;
    }
    if (IsProtectedName(data.cFileName) || IsOwnModule(target)) return true;
    m_log.LogWrite(source, "CopyFailed");
    m_log.LogWrite(target, "CopyFailed");
    result = false;
    return false;
  });
  if (!result) return false;
  ForEachEntry(folder, [&](const WIN32_FIND_DATAA& data) {
    if (!IsFolder(data) || data.cFileName[0] == '.') return true;
    result = CopyDownloadTree(folder + "\\" + data.cFileName);
    return result;
  });
  return result;
}

}  // namespace ostrel
