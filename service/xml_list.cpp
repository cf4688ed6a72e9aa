/*
 * Reads a file list with TinyXML. Input ending inside a UTF-8 sequence is refused, and the rest is
 * copied into a NUL-padded buffer before parsing. Lookups walk the tree depth-first in document
 * order. FindNth resets the shared counter matches_ that Walk increments, so Walk is only
 * meaningful when entered through FindNth. ReadListEntries pairs the child count of the first
 * "FileInfo" with every "File" element, and every attribute value passes through Converted and the
 * optional converter.
 */
#include "service/xml_list.h"

#include <fstream>
#include <iterator>
#include <string>

namespace ostrel {
namespace {

constexpr char kFileInfo[] = "FileInfo";
constexpr char kFile[] = "File";
// The parser steps over a whole UTF-8 sequence at once without looking at
// the bytes it skips: NULs after the text stop it whatever it skipped.
constexpr size_t kParserPadding = 8;

// The length a UTF-8 lead byte announces; 1 for every other byte.
size_t SequenceLength(unsigned char byte) {
  // Continuation bytes (0x80 to 0xBF) and ASCII fall through to 1, so only lead bytes can announce
  // a longer sequence.
  if (byte >= 0xF0) return 4;
  if (byte >= 0xE0) return 3;
  if (byte >= 0xC0) return 2;
  return 1;
}

// Visits an element before its children and its children before its next sibling, the same order
// Walk counts in.
void CollectNamed(const TiXmlElement* first, const std::string& name, std::vector<const TiXmlElement*>* out) {
  for (const TiXmlElement* e = first; e; e = e->NextSiblingElement()) {
    if (name == e->Value()) out->push_back(e);
    CollectNamed(e->FirstChildElement(), name, out);
  }
}

}  // namespace

CXmlList::CXmlList(TextConverter toAnsi) : toAnsi_(toAnsi) {}

bool CXmlList::Load(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // On a missing file Parse is never reached, so the previously parsed document stays in place.
  if (!file) return false;
  return Parse(std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));
}

bool EndsInIncompleteUtf8(const std::string& text) {
  // For "ab\xE2\x82" the size is 4; at back 2 the byte 0xE2 announces 3 bytes, more than 2, so the
  // result is true.
  const size_t size = std::char_traits<char>::length(text.c_str());
  for (size_t back = 1; back <= 3 && back <= size; ++back) {
    if (SequenceLength(static_cast<unsigned char>(text[size - back])) > back) return true;
  }
  return false;
}

bool CXmlList::Parse(const std::string& text) {
  // Cleared first so that a failed parse leaves no earlier tree for later lookups.
  document_.Clear();
  if (EndsInIncompleteUtf8(text)) return false;
  std::vector<char> buffer(text.begin(), text.end());
  buffer.resize(text.size() + kParserPadding, '\0');
  document_.Parse(buffer.data(), nullptr, TIXML_ENCODING_UTF8);
  // The parser stops quietly at what it cannot place (the rest of a
  // document type subset, say) and may leave no element at all.
  return !document_.Error() && document_.RootElement() != nullptr;
}

const TiXmlElement* CXmlList::Walk(const TiXmlElement* first, const std::string& name, int n) {
  for (const TiXmlElement* e = first; e; e = e->NextSiblingElement()) {
    // The counter only advances on a name match, and the search stops when it reaches n; for n of
    // 0 or less nothing matches and the result is null.
    if (name == e->Value() && ++matches_ == n) return e;
    if (const TiXmlElement* found = Walk(e->FirstChildElement(), name, n)) return found;
  }
  return nullptr;
}

const TiXmlElement* CXmlList::FindNth(const std::string& name, int n) {
  matches_ = 0;
  return Walk(document_.RootElement(), name, n);
}

int CXmlList::CountChildren(const std::string& name, int n) {
  const TiXmlElement* parent = name.empty() ? document_.RootElement() : FindNth(name, n);
  if (!parent) return 0;
  int count = 0;
  for (const TiXmlElement* e = parent->FirstChildElement(); e; e = e->NextSiblingElement()) ++count;
  return count;
}

std::string CXmlList::Converted(const TiXmlElement* element, const char* attribute) const {
  const char* value = element ? element->Attribute(attribute) : nullptr;
  if (!value) return std::string();
  // Without a converter the raw UTF-8 value is returned.
  return toAnsi_ ? toAnsi_(value) : std::string(value);
}

std::string CXmlList::GetAttribute(const std::string& name, const std::string& attribute, int n) {
  return Converted(FindNth(name, n), attribute.c_str());
}

std::vector<const TiXmlElement*> CXmlList::AllNamed(const std::string& name) const {
  std::vector<const TiXmlElement*> found;
  CollectNamed(document_.RootElement(), name, &found);
  return found;
}

std::vector<ListEntry> ReadListEntries(CXmlList& list) {
  const int count = list.CountChildren(kFileInfo, 1);
  const std::vector<const TiXmlElement*> files = list.AllNamed(kFile);
  // The size comes from "FileInfo" alone: surplus "File" elements are dropped, and entries with no
  // matching "File" keep empty fields.
  std::vector<ListEntry> entries(static_cast<size_t>(count));
  for (size_t i = 0; i < entries.size() && i < files.size(); ++i) {
    entries[i].path = list.Converted(files[i], "Path");
    entries[i].fileName = list.Converted(files[i], "FileName");
    entries[i].digest = list.Converted(files[i], "Digest");
    entries[i].size = list.Converted(files[i], "Size");
    entries[i].sha256 = list.Converted(files[i], "SHA256");
  }
  return entries;
}

std::string ReadListVersion(CXmlList& list) { return list.Converted(list.Root(), "Version"); }

}  // namespace ostrel
