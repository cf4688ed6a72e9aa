// The file steps of an update run: the two signed lists, the downloads of
// changed entries, the clean-up of the download folder and the copy of the
// download tree over the install folder. The decisions are the portable
// update plan's; this file walks folders, downloads and copies.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "common/win/text.h"
#include "service/assistant_updater_win32.h"
#include "service/http_client_win32.h"
#include "service/list_signature.h"
#include "service/replacement_win32.h"
#include "service/service_names.h"
#include "service/settings_registry_win32.h"
#include "service/update_plan.h"
#include "service/xml_list.h"

namespace ostrel {
namespace {

// Wait after the peers are asked to quit, before copying starts.
constexpr DWORD kPauseBeforeCopyMs = 500;
// Gap between asking the pop-up to quit and asking the assistant.
constexpr DWORD kPauseBetweenQuitsMs = 1000;
constexpr DWORD kQuitTimeoutMs = 3000;
// At most this many loaded modules are compared in IsOwnModule.
constexpr DWORD kModuleLimit = 1024;
// Copies of these may fail: a browser or the service itself holds them.
const char* const kProtectedNames[] = {"zelEBService.exe", "Torvik.dll", "Torvik_x64.dll"};

// Exact, case-sensitive match on the base name.
bool IsProtectedName(const char* name) {
  for (const char* protectedName : kProtectedNames) {
    if (std::strcmp(name, protectedName) == 0) return true;
  }
  return false;
}

// Matches either list's file name, ignoring case.
bool IsListFile(const char* name) {
  return lstrcmpiA(name, kListFileName) == 0 || lstrcmpiA(name, kOptionalListFileName) == 0;
}

// An exact-path search, as the optional list tests presence.
bool FileIsThere(const std::string& path) {
  // The path carries no wildcard, so a valid search handle means that exact name exists.
  WIN32_FIND_DATAA data;
  zel::UniqueFindHandle search(FindFirstFileA(path.c_str(), &data));
  return search.IsValid();
}

// Calls `visit` for each entry of the folder except "." and ".."; false
// when the folder cannot be searched.
template <typename Visit>
bool ForEachEntry(const std::string& folder, Visit visit) {
  // Returns true even when the visit stops early; false only when the first search fails.
  WIN32_FIND_DATAA data;
  zel::UniqueFindHandle search(FindFirstFileA((folder + "\\*.*").c_str(), &data));
  if (!search) return false;
  do {
    if (std::strcmp(data.cFileName, ".") == 0 || std::strcmp(data.cFileName, "..") == 0) continue;
    // A visit that returns false ends the walk.
    if (!visit(data)) return true;
  } while (FindNextFileA(search.Get(), &data));
  return true;
}

bool IsFolder(const WIN32_FIND_DATAA& data) { return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

// Files first, then the subfolders (not those whose name begins with a dot).
void CollectFiles(const std::string& folder, const std::string& relative, std::vector<std::string>* files) {
  // Names are relative and joined with backslashes: a folder holding a.dll and sub\b.dll gives
  // "a.dll", then "sub\b.dll". Folders whose name starts with a dot are skipped, while such files
  // are kept.
  std::vector<std::string> folders;
  ForEachEntry(folder, [&](const WIN32_FIND_DATAA& data) {
    const std::string name = relative.empty() ? data.cFileName : relative + "\\" + data.cFileName;
    if (!IsFolder(data)) {
      files->push_back(name);
    } else if (data.cFileName[0] != '.') {
      folders.push_back(data.cFileName);
    }
    return true;
  });
  for (const std::string& sub : folders) {
    CollectFiles(folder + "\\" + sub, relative.empty() ? sub : relative + "\\" + sub, files);
  }
}

// "lua\a.lua" gives "a.lua"; a name without a backslash is returned whole.
const char* BaseName(const std::string& relative) {
  const size_t last = relative.rfind('\\');
  return relative.c_str() + (last == std::string::npos ? 0 : last + 1);
}

// False when the file cannot be opened or the stream goes bad while reading.
bool ReadWholeFile(const std::string& path, std::string* bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

}  // namespace

// UTF-8 goes through wide text into the system ANSI code page.
std::string ListTextToAnsi(const std::string& utf8) { return zel::FromWide(zel::ToWide(utf8, CP_UTF8), CP_ACP); }

// Compares the path exactly and case-sensitively with the file name of each module loaded in this
// process. It answers false when the process cannot be opened or its modules cannot be listed. The
// count is capped because `needed` may report more modules than the buffer holds.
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

// A downloaded file that cannot be read is treated like a bad signature. An unparsable list gets
// its own log line, and only a successful read returns true.
bool CAssistantUpdater::FetchVerifiedList(const std::string& remote, const std::string& local, FileList* list) {
  if (!DownloadToFile(remote, local)) {
    m_log.LogWrite("DownLoad XML Failed", remote.c_str());
    return false;
  }
  std::string bytes;
  const ListReadResult read = ReadWholeFile(local, &bytes)
                                  ? ReadSignedList(bytes, ListVerificationKeyPem(), ListTextToAnsi, list)
                                  : ListReadResult::kBadSignature;
  if (read == ListReadResult::kBadSignature) {
    m_log.LogWrite("VerifyXMLSignature Failed", local.c_str());
    return false;
  }
  if (read == ListReadResult::kUnparsable) {
    m_log.LogWrite("XML Parse Failed", local.c_str());
    return false;
  }
  return true;
}

// Reads the installed settings afresh on each call, so the version comparison uses whatever
// "Version" holds now.
bool CAssistantUpdater::IsListVersionAccepted(const std::string& local, const std::string& listVersion) {
  UpdateSettings settings;
  ReadUpdateSettings(m_strAssistantName, &settings);
  switch (CheckListVersion(listVersion, m_strServerVersion, settings.version)) {
    case ListVersionVerdict::kAccepted:
      return true;
    case ListVersionVerdict::kNotServerVersion:
      m_log.LogWrite("List Version " + listVersion + " is not the server version " + m_strServerVersion,
                     local.c_str());
      return false;
    case ListVersionVerdict::kOlderThanInstalled:
      m_log.LogWrite("List Version " + listVersion + " is older than the installed Version " + settings.version,
                     local.c_str());
      return false;
  }
  // Reached only by a verdict value not listed above.
  return false;
}

// Both lists are fetched and verified before either version is checked. m_downloadedLists changes
// only when all four steps pass, so a failed run leaves any earlier lists in place.
bool CAssistantUpdater::DownLoadFileList_XML() {
  FileList necessary;
  FileList optional;
  if (!FetchVerifiedList(m_paths.remoteList, m_paths.downloadedList, &necessary) ||
      !FetchVerifiedList(m_paths.remoteOptionalList, m_paths.downloadedOptionalList, &optional)) {
    return false;
  }
  if (!IsListVersionAccepted(m_paths.downloadedList, necessary.version) ||
      !IsListVersionAccepted(m_paths.downloadedOptionalList, optional.version)) {
    return false;
  }
  m_downloadedLists[0] = std::move(necessary);
  m_downloadedLists[1] = std::move(optional);
  return true;
}

// Index 0 holds the necessary list and index 1 the optional one. A list read from disk is cached
// after it first succeeds, and any result other than kRead is logged as a signature failure.
const FileList* CAssistantUpdater::DownloadedList(bool necessary) {
  std::optional<FileList>& list = m_downloadedLists[necessary ? 0 : 1];
  if (!list) {
    // Not fetched by this context: the list already in the download folder,
    // under the same checks.
    const std::string& local = necessary ? m_paths.downloadedList : m_paths.downloadedOptionalList;
    std::string bytes;
    FileList read;
    if (!ReadWholeFile(local, &bytes) ||
        ReadSignedList(bytes, ListVerificationKeyPem(), ListTextToAnsi, &read) != ListReadResult::kRead) {
      m_log.LogWrite("VerifyXMLSignature Failed", local.c_str());
      return nullptr;
    }
    list = std::move(read);
  }
  return &*list;
}

// Only the necessary pass empties the download folder. It has to run before the optional pass, or
// the clean-up would delete the optional downloads.
bool CAssistantUpdater::DownloadFiles(bool necessary) {
  if (necessary) CleanDownloadFolder(DownloadFolder(m_strInstallPath));
  return ProcessFileList(necessary);
}

// Deletes files at every depth but keeps the folders and both list files, which DownloadedList may
// read back from here. Failed deletes are only logged, so the result only tells whether the top
// folder could be searched.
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

// A file that is not what its signed entry says is a failed download; it
// does not stay in the download folder.
bool CAssistantUpdater::IsWhatTheListSays(const ListEntry& entry, const std::string& target) {
  // An empty difference means the file matches its entry.
  const std::string difference = CheckDownloadedFileAt(entry, target);
  if (difference.empty()) return true;
  m_log.LogWrite(target + ": " + difference, "VerifyFailed");
  DeleteFileA(target.c_str());
  return false;
}

// One failed entry makes the result false, but the walk goes on through the rest. PlanDownloads
// picks each entry's action from the downloaded list, the installed index and FileIsThere.
bool CAssistantUpdater::ProcessFileList(bool necessary) {
  const FileList* downloaded = DownloadedList(necessary);
  if (!downloaded) return false;
  // The installed list is read once per run and looked up by folder and name.
  CXmlList installedList(ListTextToAnsi);
  installedList.Load(necessary ? m_paths.installedList : m_paths.installedOptionalList);

  DownloadPlanInput input;
  input.necessary = necessary;
  input.installPath = m_strInstallPath;
  input.serverUrl = m_strServerUrl;
  input.isInstalled = FileIsThere;
  bool result = true;
  for (const PlannedEntry& step : PlanDownloads(*downloaded, FileListIndex(installedList), input)) {
    if (step.action == EntryAction::kOutsideFolders) {
      // The service runs as LocalSystem: a name that leaves the folders is
      // never downloaded, and the run stops before the replacement.
      m_log.LogWrite(step.target + step.remote, "Failed");
      m_log.LogWrite(step.entry.path + "\\" + step.entry.fileName, "OutsideInstallFolder");
      result = false;
      continue;
    }
    // Entries with any other action are not downloaded here.
    if (step.action != EntryAction::kFetch) continue;
    // The entry's listed size bounds the download.
    if (!DownloadToFile(step.remote, step.target, DownloadCapFor(step.entry, kDownloadSizeCap))) {
      m_log.LogWrite(step.target + step.remote, "Failed");
      result = false;
    } else if (IsWhatTheListSays(step.entry, step.target)) {
      m_log.LogWrite(step.remote, "Success");
    } else {
      result = false;
    }
  }
  return result;
}

// The pop-up is asked first and its answer is ignored; after the pause, only the assistant's
// answer is returned.
bool CAssistantUpdater::QuitPeers() {
  SendToPop(PeerRequest{kQuitCmd, "", true, true, kQuitTimeoutMs});
  Sleep(kPauseBetweenQuitsMs);
  return SendToAssistant(PeerRequest{kQuitCmd, "", true, true, kQuitTimeoutMs});
}

// The copy goes ahead even when the peers did not confirm they quit. Version and update time are
// written only after the whole tree is copied, and the assistant is launched last.
bool CAssistantUpdater::ReplaceFiles() {
  QuitPeers();
  Sleep(kPauseBeforeCopyMs);
  if (!CopyDownloadTree(DownloadFolder(m_strInstallPath))) return false;
  WriteVersion(m_strAssistantName, m_strServerVersion);
  WriteUpdateTime(m_strAssistantName);
  LaunchAssistant();
  return true;
}

// `below` is the folder's path under the download folder. When `folder` is the download folder
// itself it is "", so the relative names start at the download root; "D\sub" under "D" gives
// "sub".
bool CAssistantUpdater::CopyDownloadTree(const std::string& folder) {
  const std::string downloadFolder = DownloadFolder(m_strInstallPath);
  const std::string below = folder.size() > downloadFolder.size() ? folder.substr(downloadFolder.size() + 1) : "";
  std::vector<std::string> files;
  CollectFiles(folder, below, &files);
  Replacement replacement(m_log, m_strInstallPath);
  if (!replacement.Begin()) return false;
  // OrderForCopy decides the copy order, and source and target share each relative name.
  for (const std::string& relative : OrderForCopy(files)) {
    const std::string source = downloadFolder + "\\" + relative;
    const std::string target = m_strInstallPath + "\\" + relative;
    const CopyOutcome outcome = replacement.Copy(source, relative);
    if (outcome == CopyOutcome::kCopied) {
      m_log.LogWrite(source, "CopySuccess");
      continue;
    }
    // A failed copy of a protected name or of a module this process has loaded is passed over; the
    // old file stays, and the run can still succeed.
    if (IsProtectedName(BaseName(relative)) || IsOwnModule(target)) continue;
    m_log.LogWrite(source, "CopyFailed");
    m_log.LogWrite(target, "CopyFailed");
    // All or nothing: what was replaced goes back, and the installed lists
    // (copied last) still describe the files that are there.
    replacement.Undo();
    return false;
  }
  // Reached only when every copy either succeeded or was passed over.
  replacement.Commit();
  return true;
}

}  // namespace ostrel
