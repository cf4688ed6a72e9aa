/*
 * Unit tests for CXmlList parsing and lookups, for the entry and version readers built on it, for
 * the incomplete-UTF-8 check made before parsing, and for FileListIndex lookups. The shared
 * two-"FileInfo" document shows that counts and entry reads are bounded by the first "FileInfo"
 * while attribute lookups number "File" elements across the whole document.
 */
#include <gtest/gtest.h>

#include "service/file_list_index.h"
#include "service/xml_list.h"

namespace ostrel {
namespace {

// Two "FileInfo" elements: the count comes from the first, the entries
// from every "File" in document order.
constexpr char kTwoFileInfos[] =
    "<List>"
    "<FileInfo><File Path=\"\" FileName=\"a.dll\" Digest=\"1\"/><File Path=\"sub\" FileName=\"b.dll\" Digest=\"2\"/>"
    "</FileInfo>"
    "<FileInfo><File Path=\"x\" FileName=\"c.dll\" Digest=\"3\"/></FileInfo>"
    "</List>";

// Indexes are one-based. CountChildren's index picks which "FileInfo" element, and the missing
// third one counts 0. GetAttribute's index counts "File" elements through the whole document, so 3
// is c.dll in the second "FileInfo". A missing attribute and an index past the last element both
// give "". FindNth returns the same node each time, and element names compare case-sensitively.
TEST(CXmlList, CountsTheFirstFileInfoButWalksEveryFile) {
  CXmlList list;
  ASSERT_TRUE(list.Parse(kTwoFileInfos));
  EXPECT_EQ(list.CountChildren("FileInfo", 1), 2);
  EXPECT_EQ(list.CountChildren("FileInfo", 2), 1);
  EXPECT_EQ(list.CountChildren("FileInfo", 3), 0);
  EXPECT_EQ(list.CountChildren("", 1), 2);
  EXPECT_EQ(list.GetAttribute("File", "Path", 3), "x");
  EXPECT_EQ(list.GetAttribute("File", "FileName", 2), "b.dll");
  EXPECT_EQ(list.GetAttribute("File", "Missing", 1), "");
  EXPECT_EQ(list.GetAttribute("File", "Path", 4), "");
  EXPECT_EQ(list.FindNth("List", 1), list.FindNth("List", 1));
  EXPECT_EQ(list.FindNth("list", 1), nullptr);
}

// Only the first "FileInfo"'s two children are read, so c.dll never appears. In the second
// document the count of 2 includes the non-"File" child, so the second entry comes back with empty
// fields.
TEST(CXmlList, ReadsTheDeclaredNumberOfEntriesInDocumentOrder) {
  CXmlList list;
  ASSERT_TRUE(list.Parse(kTwoFileInfos));
  const std::vector<ListEntry> entries = ReadListEntries(list);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].path, "sub");
  EXPECT_EQ(entries[1].digest, "2");

  CXmlList more;
  ASSERT_TRUE(more.Parse("<L><FileInfo><File FileName=\"a\"/><Other/></FileInfo></L>"));
  const std::vector<ListEntry> padded = ReadListEntries(more);
  ASSERT_EQ(padded.size(), 2u);
  EXPECT_EQ(padded[1].fileName, "");
}

// The cast to unsigned char keeps bytes above 0x7F out of toupper's undefined negative range.
std::string Upper(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The converter given to the constructor is applied to attribute values as they are read. A parse
// failure and a load failure both show as false.
TEST(CXmlList, ConvertsAttributeValuesAndRejectsWhatDoesNotParse) {
  CXmlList list(Upper);
  ASSERT_TRUE(list.Parse(kTwoFileInfos));
  EXPECT_EQ(list.GetAttribute("File", "FileName", 1), "A.DLL");
  EXPECT_FALSE(list.Parse("<List><FileInfo></List>"));
  EXPECT_FALSE(list.Load("/nonexistent/Digest.xml"));
}

// "Size" and "SHA256" stay text. A later Parse replaces the earlier document, so its root
// "Version" no longer answers.
TEST(CXmlList, ReadsTheIntegrityAttributesAndTheRootVersion) {
  CXmlList list;
  ASSERT_TRUE(list.Parse(
      "<L Version=\"1.0.10.2\"><FileInfo><File Path=\"\" FileName=\"a\" Digest=\"1\" Size=\"12\" SHA256=\"ab\"/>"
      "</FileInfo></L>"));
  const std::vector<ListEntry> entries = ReadListEntries(list);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].size, "12");
  EXPECT_EQ(entries[0].sha256, "ab");
  EXPECT_EQ(ReadListVersion(list), "1.0.10.2");
  ASSERT_TRUE(list.Parse(kTwoFileInfos));
  EXPECT_EQ(ReadListVersion(list), "");
}

struct Utf8Case {
  const char* text;
  bool incomplete;
};

// Parameterised over byte strings, each paired with whether its ending counts as an incomplete
// sequence.
class CutUtf8 : public ::testing::TestWithParam<Utf8Case> {};

// Handed to the parser, the incomplete ones would make it step past the
// end of its buffer; they do not parse.
TEST_P(CutUtf8, EndingsAreRefusedBeforeTheParserSeesThem) {
  // Only the incomplete cases are handed to Parse; the complete ones need not be well-formed XML.
  const std::string text = GetParam().text;
  EXPECT_EQ(EndsInIncompleteUtf8(text), GetParam().incomplete) << text;
  CXmlList list;
  if (GetParam().incomplete) {
    EXPECT_FALSE(list.Parse(text));
  }
  // The parser reads up to the first NUL; what lies behind it plays no part.
  EXPECT_EQ(EndsInIncompleteUtf8(text + std::string(1, '\0') + "\xF4"), GetParam().incomplete);
}

// The cases mix endings cut inside a multi-byte sequence, complete text, the empty string and
// single trailing bytes; each is given its own expected verdict.
INSTANTIATE_TEST_SUITE_P(Cases, CutUtf8,
                         ::testing::Values(Utf8Case{"<a>\xEB", true}, Utf8Case{"<a b=\"\xEB", true},
                                           Utf8Case{"<a>\xC3", true}, Utf8Case{"<a>\xF0\x9F\x98", true},
                                           Utf8Case{"<a>\xE2\x82", true}, Utf8Case{"<a/>\xF4" "ab", true},
                                           Utf8Case{"<a>\xE2\x82\xAC</a>", false},
                                           Utf8Case{"<a>\xC3\xA9</a>", false}, Utf8Case{"<a>\xE2\x82\xAC", false},
                                           Utf8Case{"<a>\xF0\x9F\x98\x80", false}, Utf8Case{"", false},
                                           Utf8Case{"<a/>\x80", false}));

// Two entries share a path and name, and the first one wins: "old" is unchanged and "new" counts
// as changed. Paths and file names match case-sensitively. A name with no entry, or any name in an
// empty index, counts as changed. Find returns that same first entry and needs the path to match
// as well.
TEST(FileListIndex, TheFirstMatchingEntryDecidesAndPathsCompareExactly) {
  CXmlList list;
  ASSERT_TRUE(list.Parse(
      "<L><FileInfo>"
      "<File Path=\"lua\" FileName=\"a.lua\" Digest=\"old\"/>"
      "<File Path=\"lua\" FileName=\"a.lua\" Digest=\"new\"/>"
      "<File Path=\"\" FileName=\"b.dll\" Digest=\"5\"/>"
      "</FileInfo></L>"));
  const FileListIndex index(list);
  EXPECT_FALSE(index.IsFileChanged("lua", "a.lua", "old"));
  EXPECT_TRUE(index.IsFileChanged("lua", "a.lua", "new"));
  EXPECT_TRUE(index.IsFileChanged("LUA", "a.lua", "old"));
  EXPECT_TRUE(index.IsFileChanged("", "B.dll", "5"));
  EXPECT_FALSE(index.IsFileChanged("", "b.dll", "5"));
  EXPECT_TRUE(index.IsFileChanged("", "c.dll", ""));
  EXPECT_TRUE(FileListIndex().IsFileChanged("", "b.dll", "5"));
  ASSERT_NE(index.Find("lua", "a.lua"), nullptr);
  EXPECT_EQ(index.Find("lua", "a.lua")->digest, "old");
  EXPECT_EQ(index.Find("", "a.lua"), nullptr);
}

}  // namespace
}  // namespace ostrel
