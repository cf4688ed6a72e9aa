/*
 * Derives every path of an update run from the server URL and install path by plain concatenation,
 * without normalizing either input. The download folder is the install path plus "\DownLoad", and
 * the backup folder, journal and temporary download names are formed by appending suffixes to that
 * folder or to the target.
 */
#include "service/updater_paths.h"

namespace ostrel {

std::string DownloadFolder(const std::string& installPath) { return installPath + kDownloadFolderName; }

// For "C:\App" this is "C:\App\DownLoad.previous", a sibling of the download folder rather than a
// folder inside it.
std::string BackupFolder(const std::string& installPath) { return DownloadFolder(installPath) + ".previous"; }

std::string ReplaceJournalPath(const std::string& installPath) { return DownloadFolder(installPath) + ".journal"; }

std::string DownloadTempPath(const std::string& target) { return target + ".download"; }

UpdaterPaths MakeUpdaterPaths(const std::string& serverUrl, const std::string& installPath) {
  UpdaterPaths paths;
  // Remote paths are joined with "/", local ones with "\".
  paths.remoteList = serverUrl + "/" + kListFileName;
  paths.remoteOptionalList = serverUrl + "/" + kOptionalListFileName;
  paths.downloadedList = DownloadFolder(installPath) + "\\" + kListFileName;
  paths.downloadedOptionalList = DownloadFolder(installPath) + "\\" + kOptionalListFileName;
  paths.installedList = installPath + "\\" + kListFileName;
  paths.installedOptionalList = installPath + "\\" + kOptionalListFileName;
  return paths;
}

std::string AssistantProgramPath(const std::string& installPath) { return installPath + "\\Velune.exe"; }

std::string LauncherCommandLine(const std::string& installPath) {
  // The quotes around each token keep an install path with blanks, such as "C:\My App", as one
  // argument each.
  return "\"" + installPath + "\\Elevon.exe\" \"" + AssistantProgramPath(installPath) + "\"";
}

}  // namespace ostrel
