// The replacement of installed files as one step: every overwritten file
// keeps its previous bytes in the backup folder and a line in the journal
// until the replacement is committed, so a failed copy, a stop or a crash
// midway can be undone (the last by the next start of the service).
#pragma once

#include <string>

#include "common/win/unique_handle.h"
#include "service/log_sink.h"
#include "service/replace_journal.h"

namespace ostrel {

enum class CopyOutcome {
  kCopied,
  kNotCopied,     // the target was not touched
  kCopyBroke,     // the copy failed after it may have begun writing
};

class Replacement {
 public:
  Replacement(LogSink& log, const std::string& installPath);
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  // Finishes an earlier interrupted replacement first; false when that
  // fails or the journal cannot be written.
  bool Begin();
  // Copies the source over the install folder's file at `relative`.
  CopyOutcome Copy(const std::string& source, const std::string& relative);
  // Puts back every file replaced so far; false when one could not be put
  // back (the journal then stays for the next start).
  bool Undo();
  // The new files stay: the journal and the previous bytes go.
  void Commit();

 private:
  bool Append(JournalMark mark, const std::string& relative);

  LogSink& log_;
  std::string installPath_;
  zel::UniqueHandle journal_;
};

// At service start: undoes a replacement that a stop or crash interrupted.
// True when there was none or it was undone.
bool RestoreInterruptedReplacement(LogSink& log, const std::string& installPath);

}  // namespace ostrel
