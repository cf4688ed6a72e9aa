// The decisions of an update run, apart from the files and the network:
// reading a signed list, the version rule, which entries to fetch and
// where, and whether a downloaded file is the one its entry describes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "service/file_digest.h"
#include "service/file_list_index.h"
#include "service/xml_list.h"

namespace ostrel {

// A list as the run uses it: its entries and its root "Version".
struct FileList {
  std::vector<ListEntry> entries;
  std::string version;
};

enum class ListReadResult { kRead, kBadSignature, kUnparsable };

// Verifies the bytes against the key and parses the same bytes: what is
// verified is what is used.
ListReadResult ReadSignedList(const std::string& bytes, const std::string& publicKeyPem, TextConverter toAnsi,
                              FileList* list);

enum class ListVersionVerdict { kAccepted, kNotServerVersion, kOlderThanInstalled };

// A list without "Version" is accepted as before. With one, it must be the
// server's version of this run, and not older than the installed one: a
// replayed older list would downgrade the installation.
ListVersionVerdict CheckListVersion(const std::string& listVersion, const std::string& serverVersion,
                                    const std::string& installedVersion);

enum class EntryAction { kFetch, kOutsideFolders, kNotInstalled, kUnchanged };

struct PlannedEntry {
  ListEntry entry;
  EntryAction action;
  std::string target;  // in the download folder
  std::string remote;  // below the server URL
};

struct DownloadPlanInput {
  bool necessary = true;
  std::string installPath;
  std::string serverUrl;
  // Is the installed file at this full path there (optional entries only).
  std::function<bool(const std::string&)> isInstalled;
};

// One step per entry, in list order.
std::vector<PlannedEntry> PlanDownloads(const FileList& downloaded, const FileListIndex& installed,
                                        const DownloadPlanInput& input);

bool HasIntegrity(const ListEntry& entry);
// The most a download of the entry may bring: its "Size" when that is a
// byte count, else the fallback.
uint64_t DownloadCapFor(const ListEntry& entry, uint64_t fallback);
// What differs between the entry's "Size" and "SHA256" and the file; empty
// when nothing does. A malformed attribute never matches.
std::string CheckDownloadedFile(const ListEntry& entry, const FileFacts& facts);
// The same for the file at `path`, read only when the entry has either
// attribute; a file that cannot be read never matches.
std::string CheckDownloadedFileAt(const ListEntry& entry, const std::string& path);

// A relative path given to the single-file download, as a list's folder
// and file name ("/" read as "\").
void SplitRelativePath(const std::string& relative, std::string* folder, std::string* fileName);

}  // namespace ostrel
