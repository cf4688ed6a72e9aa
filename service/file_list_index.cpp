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

FileListIndex::FileListIndex(CXmlList& list) {
  for (const ListEntry& entry : ReadListEntries(list)) digests_.emplace(Key(entry.path, entry.fileName), entry.digest);
}

bool FileListIndex::IsFileChanged(const std::string& path, const std::string& fileName,
                                  const std::string& digest) const {
  const auto found = digests_.find(Key(path, fileName));
  return found == digests_.end() || found->second != digest;
}

}  // namespace ostrel
