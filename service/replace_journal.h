// The replacement of the install folder as one step that either happens
// whole or not at all: the order of the copies, and the journal that lets
// a failed or interrupted replacement be undone, even by the next start of
// the service.
//
// Before a target is overwritten its previous bytes go to the backup
// folder and a line naming it is flushed to the journal; a copy that was
// not made after all is marked kept. Undoing walks the journal backwards.
#pragma once

#include <string>
#include <vector>

namespace ostrel {

// Every file of the download tree in the order given, the two lists at its
// top last: until they are copied the installed lists still describe the
// old files, whatever happens to the rest.
std::vector<std::string> OrderForCopy(const std::vector<std::string>& relativeFiles);

enum class JournalMark : char {
  kBackedUp = 'B',  // the previous bytes are in the backup folder
  kCreated = 'N',   // the target did not exist before
  kKept = 'K',      // the copy announced last for this path was not made
};

// The first line of every journal.
std::string JournalHeader();
std::string JournalLine(JournalMark mark, const std::string& relativePath);

struct RestoreStep {
  std::string relativePath;
  bool fromBackup;  // false: the file was new and is removed
};

// The steps that undo a journal, the last replacement first. A last line
// without its line end is ignored: the copy it announced never began.
// False when the text is not a journal or names an unsafe path.
bool PlanRestore(const std::string& journalText, std::vector<RestoreStep>* steps);

}  // namespace ostrel
