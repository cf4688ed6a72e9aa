/*
 * Carries out a replacement on disk. Begin undoes any journal left by an interrupted run, clears
 * the backup folder and creates a fresh write-through journal. Each Copy backs up an existing
 * target and flushes a journal line before it overwrites the target. Undo or Commit closes the
 * journal and then either replays it backwards or deletes it together with the backups.
 * RestoreInterruptedReplacement runs the same undo at service start whenever a journal file is
 * present.
 */
#include "service/replacement_win32.h"

#include <windows.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "service/updater_paths.h"

namespace ostrel {
namespace {

bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void MakeParentFolders(const std::string& path) {
  // The search starts at index 3 to pass a drive root such as "C:\"; each ancestor folder is then
  // created in turn, and failures, including folders that already exist, are ignored.
  for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1)) {
    CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
  }
}

void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA data;
  zel::UniqueFindHandle search(FindFirstFileA((folder + "\\*.*").c_str(), &data));
  if (search) {
    do {
      const std::string name = data.cFileName;
      if (name == "." || name == "..") continue;
      const std::string path = folder + "\\" + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        // Clearing the attributes lets read-only files be deleted; errors are ignored, so a file
        // that stays also keeps its folder.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(search.Get(), &data));
  }
  search.Reset();
  RemoveDirectoryA(folder.c_str());
}

// These errors come from opening the target: nothing was written to it.
bool LeftTargetUntouched(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
}

bool RemoveIfThere(const std::string& path) {
  // An absent file counts as removed, so undoing a created file that was never written succeeds.
  return DeleteFileA(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
}

bool ReadJournal(const std::string& path, std::string* text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  text->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

void DropJournalAndBackups(const std::string& installPath) {
  DeleteFileA(ReplaceJournalPath(installPath).c_str());
  RemoveTree(BackupFolder(installPath));
}

// Puts the previous bytes back as the journal lists them; false (journal
// and backups kept) when a file could not be put back.
bool UndoJournal(LogSink& log, const std::string& installPath) {
  const std::string journalPath = ReplaceJournalPath(installPath);
  std::string text;
  std::vector<RestoreStep> steps;
  if (!ReadJournal(journalPath, &text) || !PlanRestore(text, &steps)) {
    // Not one of ours, or unreadable: nothing in it can be acted on, and
    // kept it would stop every later replacement.
    log.LogWrite(journalPath, "RestoreFailed");
    DropJournalAndBackups(installPath);
    return false;
  }
  bool restored = true;
  for (const RestoreStep& step : steps) {
    const std::string target = installPath + "\\" + step.relativePath;
    // Every step is tried even after one fails, so as many files as possible return, and each
    // result is logged.
    const bool ok = step.fromBackup
                        ? CopyFileA((BackupFolder(installPath) + "\\" + step.relativePath).c_str(), target.c_str(), FALSE)
                        : RemoveIfThere(target);
    log.LogWrite(target, ok ? "Restored" : "RestoreFailed");
    restored = restored && ok;
  }
  // Only a full restore drops the journal; otherwise the next Begin or service start tries the
  // same steps again.
  if (restored) DropJournalAndBackups(installPath);
  return restored;
}

}  // namespace

Replacement::Replacement(LogSink& log, const std::string& installPath) : log_(log), installPath_(installPath) {}

Replacement::~Replacement() = default;

bool Replacement::Begin() {
  if (!RestoreInterruptedReplacement(log_, installPath_)) return false;
  RemoveTree(BackupFolder(installPath_));
  // Share mode 0 keeps others out while the journal is open; write-through and FlushFileBuffers
  // put each line on the disk before the copy it announces.
  journal_.Reset(CreateFileA(ReplaceJournalPath(installPath_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
  if (!journal_) {
    log_.LogWrite(ReplaceJournalPath(installPath_), "JournalFailed");
    return false;
  }
  const std::string header = JournalHeader();
  DWORD written = 0;
  if (WriteFile(journal_.Get(), header.data(), static_cast<DWORD>(header.size()), &written, nullptr) &&
      written == header.size() && FlushFileBuffers(journal_.Get())) {
    return true;
  }
  log_.LogWrite(ReplaceJournalPath(installPath_), "JournalFailed");
  return false;
}

// The line is on the disk before the target changes.
bool Replacement::Append(JournalMark mark, const std::string& relative) {
  const std::string line = JournalLine(mark, relative);
  DWORD written = 0;
  return WriteFile(journal_.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
         written == line.size() && FlushFileBuffers(journal_.Get());
}

CopyOutcome Replacement::Copy(const std::string& source, const std::string& relative) {
  const std::string target = installPath_ + "\\" + relative;
  const std::string backup = BackupFolder(installPath_) + "\\" + relative;
  const bool existed = IsFile(target);
  if (existed) {
    MakeParentFolders(backup);
    // A failed backup returns before any journal line is written, so the target is unchanged and
    // nothing needs undoing.
    if (!CopyFileA(target.c_str(), backup.c_str(), FALSE)) return CopyOutcome::kNotCopied;
  }
  if (!Append(existed ? JournalMark::kBackedUp : JournalMark::kCreated, relative)) return CopyOutcome::kNotCopied;
  if (CopyFileA(source.c_str(), target.c_str(), FALSE)) return CopyOutcome::kCopied;
  // Any other error may leave the target half written; its journal line stays, so Undo restores
  // the backup or removes the file.
  if (!LeftTargetUntouched(GetLastError())) return CopyOutcome::kCopyBroke;
  // The result is ignored: without the mark, Undo copies the backup over an unchanged target or
  // finds nothing to delete.
  Append(JournalMark::kKept, relative);
  return CopyOutcome::kNotCopied;
}

bool Replacement::Undo() {
  // The handle is closed first, since its share mode 0 would keep UndoJournal from reading or
  // deleting the journal.
  journal_.Reset();
  return UndoJournal(log_, installPath_);
}

void Replacement::Commit() {
  journal_.Reset();
  DropJournalAndBackups(installPath_);
}

bool RestoreInterruptedReplacement(LogSink& log, const std::string& installPath) {
  const std::string journalPath = ReplaceJournalPath(installPath);
  if (!IsFile(journalPath)) return true;
  log.LogWrite(journalPath, "RestoreReplacement");
  return UndoJournal(log, installPath);
}

}  // namespace ostrel
