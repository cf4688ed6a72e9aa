// The installed list of one kind, loaded once per run and looked up by
// folder and name, so that comparing a list takes time in proportion to
// its length.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "service/xml_list.h"

namespace ostrel {

class FileListIndex {
 public:
  FileListIndex() = default;
  // Indexes the entries of a list; the first entry of a folder and name in
  // document order is the one that counts.
  explicit FileListIndex(CXmlList& list);
  explicit FileListIndex(const std::vector<ListEntry>& entries);

  // Does the list lack the entry (exact folder and name) or carry another
  // digest for it.
  bool IsFileChanged(const std::string& path, const std::string& fileName, const std::string& digest) const;
  // The entry of that folder and name; null when the list lacks it.
  const ListEntry* Find(const std::string& path, const std::string& fileName) const;
  size_t size() const { return entries_.size(); }

 private:
  static std::string Key(const std::string& path, const std::string& fileName);

  std::unordered_map<std::string, ListEntry> entries_;
};

}  // namespace ostrel
