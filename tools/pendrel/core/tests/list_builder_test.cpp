/*
 * Tests the list building. ListXml is compared as exact text, and ListFolder is tested on a
 * scratch folder for order, digests, sizes and the top-folder-only exclusions. Names the service
 * refuses must make the walk fail. The Version, Size and SHA256 validators are tested at their
 * limits. Sha256Hex is tested against the same digests the folder test expects.
 */
#include "tools/pendrel/core/list_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/pendrel/core/tests/scratch_folder.h"

namespace pendrel {
// Defined in namespace pendrel so that EXPECT_EQ finds it by argument-dependent lookup.
bool operator==(const ListFile& a, const ListFile& b) {
  return a.path == b.path && a.fileName == b.fileName && a.digest == b.digest && a.size == b.size &&
         a.sha256 == b.sha256;
}
}  // namespace pendrel

namespace {

using pendrel::ListFile;
using pendrel_testing::ScratchFolder;

// The XML declaration that every expected list starts with.
constexpr char kHeader[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
// Digests of "abc" and of empty text, upper-case; the last test confirms the SHA-256 pair.
constexpr char kSha1Abc[] = "A9993E364706816ABA3E25717850C26C9CD0D89D";
constexpr char kSha256Abc[] = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
constexpr char kSha1Empty[] = "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709";
constexpr char kSha256Empty[] = "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855";

struct XmlCase {
  std::vector<ListFile> files;
  std::string version;
  // Compared as exact text, so "\r\n" line breaks and attribute order matter.
  std::string body;  // everything after the XML declaration
};

class ListXmlCases : public ::testing::TestWithParam<XmlCase> {};

TEST_P(ListXmlCases, WritesTheListTheServiceReads) {
  EXPECT_EQ(pendrel::ListXml(GetParam().files, GetParam().version), kHeader + GetParam().body);
}

// The cases cover an empty list, a root Version, an entry with Size and SHA256 empty and therefore
// left out, and escaping of &, <, " and >.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListXmlCases,
    ::testing::Values(
        XmlCase{{}, "", "<DigestList>\r\n<FileInfo>\r\n</FileInfo></DigestList>"},
        XmlCase{{}, "1.0.10.2", "<DigestList Version=\"1.0.10.2\">\r\n<FileInfo>\r\n</FileInfo></DigestList>"},
        XmlCase{{ListFile{"", "Velune.exe", "11"}},
                "",
                "<DigestList>\r\n<FileInfo>\r\n<File Path=\"\" FileName=\"Velune.exe\" Digest=\"11\"/>\r\n"
                "</FileInfo></DigestList>"},
        XmlCase{{ListFile{"lua", "a&b<\"c\">.lua", "22", "3", "ab"}},
                "",
                "<DigestList>\r\n<FileInfo>\r\n<File Path=\"lua\" FileName=\"a&amp;b&lt;&quot;c&quot;&gt;.lua\" "
                "Digest=\"22\" Size=\"3\" SHA256=\"ab\"/>\r\n</FileInfo></DigestList>"}));

// The expected order is the top folder first, then "a\b" before "lua". The "lua" folder keeps its
// Digest.xml, and main.lua is empty, so its size is 0 and it carries the empty-text digests.
TEST(ListFolder, ListsEveryFileSortedWithItsDigestsAndSize) {
  ScratchFolder folder;
  folder.Write("Velune.exe", "abc");
  folder.Write("lua/main.lua", "");
  folder.Write("a/b/deep.txt", "abc");
  folder.Write("Digest.xml", "left out");
  folder.Write("Digest_n.xml", "left out");
  folder.Write("lua/Digest.xml", "abc");  // only the top folder's lists are left out
  std::vector<ListFile> files;
  std::string error;
  ASSERT_TRUE(pendrel::ListFolder(folder.Path().u8string(), pendrel::kListFileNames, &files, &error)) << error;
  const std::vector<ListFile> expected = {
      ListFile{"", "Velune.exe", kSha1Abc, "3", kSha256Abc},
      ListFile{"a\\b", "deep.txt", kSha1Abc, "3", kSha256Abc},
      ListFile{"lua", "Digest.xml", kSha1Abc, "3", kSha256Abc},
      ListFile{"lua", "main.lua", kSha1Empty, "0", kSha256Empty},
  };
  EXPECT_EQ(files, expected);
}

// The error message must name the folder that is missing.
TEST(ListFolder, AMissingFolderIsAnError) {
  ScratchFolder folder;
  std::vector<ListFile> files;
  std::string error;
  EXPECT_FALSE(pendrel::ListFolder(folder / "absent", {}, &files, &error));
  EXPECT_NE(error.find("absent"), std::string::npos) << error;
}

// On Linux a backslash or colon is an ordinary name character, so each of these is one file here
// but a drive, a parent folder or a stream to the service.
class RefusedNames : public ::testing::TestWithParam<std::string> {};

// Names a Linux folder can hold but the service would never install.
TEST_P(RefusedNames, AreNotListed) {
#ifdef _WIN32
  // GTEST_SKIP ends the test body here.
  GTEST_SKIP() << "a Windows file system cannot hold this name";
#endif
  ScratchFolder folder;
  folder.Write("ok.txt", "x");
  folder.Write(GetParam(), "x");
  std::vector<ListFile> files;
  std::string error;
  EXPECT_FALSE(pendrel::ListFolder(folder.Path().u8string(), {}, &files, &error));
  EXPECT_NE(error.find("refuses"), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedNames, ::testing::Values("c:evil.txt", "..\\up.txt", "sub/x:y"));

struct TextCase {
  std::string text;
  bool accepted;
};

class VersionTexts : public ::testing::TestWithParam<TextCase> {};
TEST_P(VersionTexts, AreFourNumbers) { EXPECT_EQ(pendrel::IsListVersion(GetParam().text), GetParam().accepted); }
// 4294967295 is 2^32-1, the largest field accepted. An empty field, a fifth field, a sign or a
// trailing space are all rejected.
INSTANTIATE_TEST_SUITE_P(Cases, VersionTexts,
                         ::testing::Values(TextCase{"1.0.10.2", true}, TextCase{"0.0.0.0", true},
                                           TextCase{"4294967295.0.0.1", true}, TextCase{"4294967296.0.0.1", false},
                                           TextCase{"1.0.10", false}, TextCase{"1.0.10.2.3", false},
                                           TextCase{"10102", false}, TextCase{"1..10.2", false},
                                           TextCase{"1.0.10.2 ", false}, TextCase{"+1.0.10.2", false},
                                           TextCase{"", false}));

class SizeTexts : public ::testing::TestWithParam<TextCase> {};
TEST_P(SizeTexts, AreDecimalByteCounts) { EXPECT_EQ(pendrel::IsSizeText(GetParam().text), GetParam().accepted); }
// 18446744073709551615 is 2^64-1, the largest Size accepted; one more is rejected.
INSTANTIATE_TEST_SUITE_P(Cases, SizeTexts,
                         ::testing::Values(TextCase{"0", true}, TextCase{"123456", true},
                                           TextCase{"18446744073709551615", true},
                                           TextCase{"18446744073709551616", false}, TextCase{"", false},
                                           TextCase{"-1", false}, TextCase{"0x10", false}, TextCase{"12 ", false}));

class Sha256Texts : public ::testing::TestWithParam<TextCase> {};
TEST_P(Sha256Texts, AreSixtyFourHexDigits) { EXPECT_EQ(pendrel::IsSha256Text(GetParam().text), GetParam().accepted); }
// Exactly 64 hex digits in either case. A "g" or one digit too many or too few is rejected.
INSTANTIATE_TEST_SUITE_P(Cases, Sha256Texts,
                         ::testing::Values(TextCase{kSha256Abc, true}, TextCase{std::string(64, 'a'), true},
                                           TextCase{std::string(63, 'a'), false},
                                           TextCase{std::string(65, 'a'), false},
                                           TextCase{std::string(63, 'a') + "g", false}, TextCase{"", false}));

TEST(Sha256Hex, IsUpperCaseHex) {
  EXPECT_EQ(pendrel::Sha256Hex("abc"), kSha256Abc);
  EXPECT_EQ(pendrel::Sha256Hex(""), kSha256Empty);
}

}  // namespace
