// CXmlList: the small reader over a file list that the update comparison
// uses. Attribute values come out in the system code page through the
// converter the caller gives (none: unchanged).
#pragma once

#include <tinyxml.h>

#include <string>
#include <vector>

namespace ostrel {

using TextConverter = std::string (*)(const std::string& utf8);

class CXmlList {
 public:
  explicit CXmlList(TextConverter toAnsi = nullptr);

  // False when the file is missing or does not parse as UTF-8 XML with a
  // root element. A text that ends inside a UTF-8 sequence does not parse:
  // the parser would step over its end.
  bool Load(const std::string& path);
  bool Parse(const std::string& text);

  // The n-th element (from 1) of that name in document order, walking from
  // the root element and its following siblings; null when there is none.
  const TiXmlElement* FindNth(const std::string& name, int n);
  // Child elements of FindNth(name, n); an empty name counts the root's.
  int CountChildren(const std::string& name, int n);
  // The attribute of FindNth(name, n), converted; empty when missing.
  std::string GetAttribute(const std::string& name, const std::string& attribute, int n);

  // Every element of that name in document order, in one walk: element i
  // of the result is FindNth(name, i + 1).
  std::vector<const TiXmlElement*> AllNamed(const std::string& name) const;
  std::string Converted(const TiXmlElement* element, const char* attribute) const;
  const TiXmlElement* Root() const { return document_.RootElement(); }

 private:
  const TiXmlElement* Walk(const TiXmlElement* first, const std::string& name, int n);

  TextConverter toAnsi_;
  TiXmlDocument document_;
  int matches_ = 0;
};

// One "File" entry of a list.
struct ListEntry {
  std::string path;      // "Path"
  std::string fileName;  // "FileName"
  std::string digest;    // "Digest"
  std::string size;      // "Size": decimal byte count, empty when not given
  std::string sha256;    // "SHA256": 64 hexadecimal digits, empty when not given
};

// Does the text, as far as the parser reads it (up to its first NUL), end
// with a UTF-8 lead byte whose sequence is longer than what follows it.
bool EndsInIncompleteUtf8(const std::string& text);

// The entries a list declares: as many as the first "FileInfo" element has
// children, the i-th being the i-th "File" element wherever it stands.
std::vector<ListEntry> ReadListEntries(CXmlList& list);
// The root element's "Version", converted; empty when not given.
std::string ReadListVersion(CXmlList& list);

}  // namespace ostrel
