// The server URLs and local paths an update context derives from its
// server URL and install path.
#pragma once

#include <string>

namespace ostrel {

inline constexpr char kListFileName[] = "Digest.xml";
inline constexpr char kOptionalListFileName[] = "Digest_n.xml";
inline constexpr char kDownloadFolderName[] = "\\DownLoad";

struct UpdaterPaths {
  std::string remoteList;
  std::string remoteOptionalList;
  std::string downloadedList;
  std::string downloadedOptionalList;
  std::string installedList;
  std::string installedOptionalList;
};

UpdaterPaths MakeUpdaterPaths(const std::string& serverUrl, const std::string& installPath);
std::string DownloadFolder(const std::string& installPath);
// Beside the download folder: the previous bytes of the files a
// replacement overwrites, and the journal of that replacement.
std::string BackupFolder(const std::string& installPath);
std::string ReplaceJournalPath(const std::string& installPath);
// Where the single-file download lands before it takes the target's place.
std::string DownloadTempPath(const std::string& target);

// The assistant program in the install folder.
std::string AssistantProgramPath(const std::string& installPath);
// "<install>\Elevon.exe" "<install>\Velune.exe": the elevation launcher takes
// exactly two tokens, and the install path may hold blanks.
std::string LauncherCommandLine(const std::string& installPath);

}  // namespace ostrel
