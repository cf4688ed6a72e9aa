#include "service/xml_list.h"

#include <fstream>
#include <iterator>

namespace ostrel {
namespace {

constexpr char kFileInfo[] = "FileInfo";
constexpr char kFile[] = "File";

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
  if (!file) return false;
  return Parse(std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));
}

bool CXmlList::Parse(const std::string& text) {
  document_.Clear();
  document_.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
  return !document_.Error();
}

const TiXmlElement* CXmlList::Walk(const TiXmlElement* first, const std::string& name, int n) {
  for (const TiXmlElement* e = first; e; e = e->NextSiblingElement()) {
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
  std::vector<ListEntry> entries(static_cast<size_t>(count));
  for (size_t i = 0; i < entries.size() && i < files.size(); ++i) {
    entries[i].path = list.Converted(files[i], "Path");
    entries[i].fileName = list.Converted(files[i], "FileName");
    entries[i].digest = list.Converted(files[i], "Digest");
  }
  return entries;
}

}  // namespace ostrel
