// Turning one completed directory-change read (a chain of
// FILE_NOTIFY_INFORMATION records) into file changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zel::certstore {

struct FileChange {
  enum Kind { kAdded, kRemoved, kModified, kRenamed };
  Kind kind;
  std::u16string name;     // the old name for kRenamed
  std::u16string newName;  // kRenamed only
};

// Names longer than this many UTF-16 units are cut.
constexpr size_t kMaxChangeNameUnits = 260;

class ChangeBatchParser {
 public:
  // `bytes` is what the read reported; records that claim to reach past it
  // end the batch. An old-name record that ends a batch is kept and paired
  // with a new-name record that opens the next one.
  std::vector<FileChange> Parse(const uint8_t* buffer, size_t bytes);

  // After an overflow the old name has lost its partner.
  void Forget() { pendingOldName_.reset(); }

 private:
  std::optional<std::u16string> pendingOldName_;
};

}  // namespace zel::certstore
