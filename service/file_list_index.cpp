/*
 * Keeps list entries in a hash map keyed by folder and name joined with a NUL, so each lookup
 * costs one hash of the joined key rather than a walk through the list.
 */
#include "service/file_list_index.h"

namespace ostrel {

// A NUL cannot occur in an attribute value, so it keeps folder and name apart.
std::string FileListIndex::Key(const std::string& path, const std::string& fileName) {
  std::string key;
  key.reserve(path.size() + 1 + fileName.size());
  key.append(path).push_back('\0');
  key.append(fileName);
  return key;
}

FileListIndex::FileListIndex(CXmlList& list) : FileListIndex(ReadListEntries(list)) {}

FileListIndex::FileListIndex(const std::vector<ListEntry>& entries) {
  // emplace leaves an existing key untouched, which is why the first entry with a given folder and
  // name wins over later duplicates.
  for (const ListEntry& entry : entries) entries_.emplace(Key(entry.path, entry.fileName), entry);
}

const ListEntry* FileListIndex::Find(const std::string& path, const std::string& fileName) const {
  const auto found = entries_.find(Key(path, fileName));
  return found == entries_.end() ? nullptr : &found->second;
}

bool FileListIndex::IsFileChanged(const std::string& path, const std::string& fileName,
                                  const std::string& digest) const {
  const ListEntry* entry = Find(path, fileName);
  // An entry the list lacks is reported as changed, as is one whose digest differs by any
  // character, case included.
  return entry == nullptr || entry->digest != digest;
}

}  // namespace ostrel
