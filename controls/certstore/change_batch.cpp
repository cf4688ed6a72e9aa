#include "controls/certstore/change_batch.h"

#include <algorithm>

namespace zel::certstore {
namespace {

constexpr size_t kHeaderBytes = 12;
constexpr uint32_t kActionAdded = 1;
constexpr uint32_t kActionRemoved = 2;
constexpr uint32_t kActionModified = 3;
constexpr uint32_t kActionOldName = 4;
constexpr uint32_t kActionNewName = 5;

uint32_t ReadU32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }

struct Record {
  uint32_t action;
  std::u16string name;
  size_t next;  // offset of the following record, 0 when this is the last
};

std::optional<Record> ReadRecord(const uint8_t* buffer, size_t bytes, size_t offset) {
  if (offset + kHeaderBytes > bytes) return std::nullopt;
  const uint8_t* header = buffer + offset;
  const uint32_t nextDelta = ReadU32(header);
  size_t nameBytes = ReadU32(header + 8);
  nameBytes = std::min({nameBytes, kMaxChangeNameUnits * 2, bytes - offset - kHeaderBytes});
  Record record{ReadU32(header + 4), std::u16string(nameBytes / 2, u'\0'), 0};
  for (size_t i = 0; i < record.name.size(); ++i) {
    record.name[i] = static_cast<char16_t>(header[kHeaderBytes + 2 * i] | (header[kHeaderBytes + 2 * i + 1] << 8));
  }
  if (nextDelta != 0 && nextDelta < bytes && offset + nextDelta + kHeaderBytes <= bytes) record.next = offset + nextDelta;
  return record;
}

}  // namespace

std::vector<FileChange> ChangeBatchParser::Parse(const uint8_t* buffer, size_t bytes) {
  std::vector<FileChange> changes;
  std::optional<Record> record = ReadRecord(buffer, bytes, 0);
  if (pendingOldName_ && record && record->action == kActionNewName) {
    changes.push_back({FileChange::kRenamed, *pendingOldName_, record->name});
    record = record->next ? ReadRecord(buffer, bytes, record->next) : std::nullopt;
  }
  pendingOldName_.reset();
  while (record) {
    switch (record->action) {
      case kActionAdded: changes.push_back({FileChange::kAdded, record->name, {}}); break;
      case kActionRemoved: changes.push_back({FileChange::kRemoved, record->name, {}}); break;
      case kActionModified: changes.push_back({FileChange::kModified, record->name, {}}); break;
      case kActionOldName:
        if (!record->next) {
          pendingOldName_ = record->name;
          break;
        }
        {
          std::optional<Record> newName = ReadRecord(buffer, bytes, record->next);
          changes.push_back({FileChange::kRenamed, record->name, newName->name});
          record = std::move(newName);
        }
        break;
      default: break;
    }
    record = record->next ? ReadRecord(buffer, bytes, record->next) : std::nullopt;
  }
  return changes;
}

}  // namespace zel::certstore
