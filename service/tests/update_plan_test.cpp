/*
 * Checks the update list handling. FactsOfBytes and ReadFileFacts give a file's size and
 * upper-case SHA-256, ReadSignedList verifies a list signed by the test signer before parsing it,
 * and CheckListVersion accepts or refuses the list's version. PlanDownloads takes a downloaded
 * list and an index of the installed list and decides for each entry whether to fetch, keep or
 * refuse it. CheckDownloadedFile, DownloadCapFor and SplitRelativePath then check a downloaded
 * file against its entry, bound its size and split a relative path.
 */
#include <gtest/gtest.h>

#include <set>

#include "service/list_signature.h"
#include "service/update_plan.h"
#include "testing/list_signer/list_signer.h"

namespace ostrel {
namespace {

using zel_list_signer::ListFile;
using zel_list_signer::ListXml;

// Upper-case hex SHA-256 of the three bytes "abc"; FactsOfBytes reports digests in this letter
// case.
constexpr char kSha256OfAbc[] = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";

// Signs xml with the test private key; a signing failure is recorded, but the test goes on with
// whatever out holds.
std::string Signed(const std::string& xml) {
  std::string out;
  EXPECT_TRUE(zel_list_signer::SignList(xml, zel_list_signer::TestListPrivateKeyPem(), &out));
  return out;
}

TEST(FileFacts, AreTheByteCountAndTheSha256) {
  EXPECT_EQ(FactsOfBytes("abc").size, 3u);
  EXPECT_EQ(FactsOfBytes("abc").sha256, kSha256OfAbc);
  EXPECT_EQ(FactsOfBytes("").sha256, "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
  FileFacts missing;
  EXPECT_FALSE(ReadFileFacts("/nonexistent/a.txt", &missing));
}

TEST(SignedList, IsReadWithItsIntegrityAttributesAndVersion) {
  // The first entry carries a size and a digest and the second carries neither, which is what
  // HasIntegrity tells apart.
  const std::string bytes = Signed(ListXml({{"lua", "a.lua", "1", "3", kSha256OfAbc}, {"", "b.dll", "2"}}, "1.0.10.2"));
  FileList list;
  ASSERT_EQ(ReadSignedList(bytes, ListVerificationKeyPem(), nullptr, &list), ListReadResult::kRead);
  EXPECT_EQ(list.version, "1.0.10.2");
  ASSERT_EQ(list.entries.size(), 2u);
  EXPECT_EQ(list.entries[0].size, "3");
  EXPECT_EQ(list.entries[0].sha256, kSha256OfAbc);
  EXPECT_EQ(list.entries[1].size, "");
  EXPECT_FALSE(HasIntegrity(list.entries[1]));
  EXPECT_TRUE(HasIntegrity(list.entries[0]));
}

struct ListCase {
  const char* name;
  std::string bytes;
  ListReadResult result;
};

class SignedLists : public ::testing::TestWithParam<ListCase> {};

TEST_P(SignedLists, AreVerifiedThenParsed) {
  FileList list;
  EXPECT_EQ(ReadSignedList(GetParam().bytes, ListVerificationKeyPem(), nullptr, &list), GetParam().result);
}

// Changes one byte of the signed file name after signing, so the bytes no longer match their
// signature.
std::string Tampered() {
  std::string bytes = Signed(ListXml({{"", "a.txt", "1"}}));
  bytes[bytes.find("a.txt")] = 'x';
  return bytes;
}

// The last three lists are signed correctly yet fail to parse, so kUnparsable shows that parsing
// follows a passed signature check. Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, SignedLists,
    ::testing::Values(
        ListCase{"plain", Signed(ListXml({{"", "a.txt", "1"}})), ListReadResult::kRead},
        ListCase{"tampered", Tampered(), ListReadResult::kBadSignature},
        // Signed, but TinyXML does not read a document type subset.
        ListCase{"doctype", Signed("<!DOCTYPE L [<!ENTITY x \"y\">]><L><FileInfo><File FileName=\"a\"/></FileInfo></L>"),
                 ListReadResult::kUnparsable},
        ListCase{"unclosed", Signed("<L><FileInfo><File FileName=\"a\"></FileInfo></L>"), ListReadResult::kUnparsable},
        ListCase{"cut_utf8", Signed("<L><FileInfo><File FileName=\"\xEB\"/></FileInfo></L>\xEB"),
                 ListReadResult::kUnparsable}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

struct VersionCase {
  const char* list;
  const char* server;
  const char* installed;
  ListVersionVerdict verdict;
};

class ListVersions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(ListVersions, FollowTheServerAndNeverGoBack) {
  const VersionCase& c = GetParam();
  EXPECT_EQ(CheckListVersion(c.list, c.server, c.installed), c.verdict) << c.list << " " << c.server << " " << c.installed;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListVersions,
    ::testing::Values(VersionCase{"", "1.0.10.2", "1.0.9.15", ListVersionVerdict::kAccepted},
                      VersionCase{"", "1.0.0.0", "2.0.0.0", ListVersionVerdict::kAccepted},
                      VersionCase{"1.0.10.2", "1.0.10.2", "1.0.9.15", ListVersionVerdict::kAccepted},
                      VersionCase{"1.0.10.2", "1.0.10.2", "1.0.10.2", ListVersionVerdict::kAccepted},
                      VersionCase{"1.0.10.2", "1.0.10.2", "", ListVersionVerdict::kAccepted},
                      VersionCase{"1.0.10.2", "1.0.10.3", "1.0.9.15", ListVersionVerdict::kNotServerVersion},
                      VersionCase{"1.0.10.2", "", "1.0.9.15", ListVersionVerdict::kNotServerVersion},
                      VersionCase{"1.0.8.0", "1.0.8.0", "1.0.9.15", ListVersionVerdict::kOlderThanInstalled},
                      VersionCase{"1203", "1203", "1.2.3.1", ListVersionVerdict::kOlderThanInstalled}));

class DownloadPlan : public ::testing::Test {
 protected:
  // Builds an entry from a path, a name and a digest, with empty size and SHA-256 fields, so no
  // integrity check applies.
  static ListEntry Entry(const std::string& path, const std::string& name, const std::string& digest) {
    return ListEntry{path, name, digest, "", ""};
  }

  // Plans against the installed list's index; an installed file is one whose full path is in
  // installedFiles.
  std::vector<PlannedEntry> Plan(bool necessary) {
    DownloadPlanInput input;
    input.necessary = necessary;
    input.installPath = "C:\\App";
    input.serverUrl = "http://s/q";
    input.isInstalled = [this](const std::string& path) { return installedFiles.count(path) != 0; };
    return PlanDownloads(downloaded, FileListIndex(installedList), input);
  }

  FileList downloaded;
  std::vector<ListEntry> installedList;
  std::set<std::string> installedFiles;
};

// a.txt changed its digest and is fetched, b.txt is unchanged, and m.lua is new. n.lua is fetched
// although the installed list has it under lua rather than LUA. The last four entries, with a ..
// folder, a NUL name, a folder ending in a dot and a name ending in a space, are refused as
// outside the folders.
TEST_F(DownloadPlan, FetchesChangedAndNewEntriesAndRefusesUnsafeOnes) {
  downloaded.entries = {Entry("", "a.txt", "2"), Entry("", "b.txt", "1"), Entry("lua", "m.lua", "1"),
                        Entry("LUA", "n.lua", "1"), Entry("..", "x.dll", "1"), Entry("", "NUL.txt", "1"),
                        Entry("lua.", "y.lua", "1"), Entry("", "z.dll ", "1")};
  installedList = {Entry("", "a.txt", "1"), Entry("", "b.txt", "1"), Entry("lua", "n.lua", "1")};
  const std::vector<PlannedEntry> plan = Plan(true);
  ASSERT_EQ(plan.size(), 8u);
  const EntryAction expected[] = {EntryAction::kFetch,          EntryAction::kUnchanged,      EntryAction::kFetch,
                                  EntryAction::kFetch,          EntryAction::kOutsideFolders, EntryAction::kOutsideFolders,
                                  EntryAction::kOutsideFolders, EntryAction::kOutsideFolders};
  for (size_t i = 0; i < plan.size(); ++i) EXPECT_EQ(plan[i].action, expected[i]) << i;
  // Targets join the install path, DownLoad, the entry's folder and its name with backslashes;
  // remote URLs join the server URL, folder and name with slashes.
  EXPECT_EQ(plan[2].target, "C:\\App\\DownLoad\\lua\\m.lua");
  EXPECT_EQ(plan[2].remote, "http://s/q/lua/m.lua");
  // An empty folder still adds its separator, giving a doubled backslash.
  EXPECT_EQ(plan[0].target, "C:\\App\\DownLoad\\\\a.txt");
}

TEST_F(DownloadPlan, OptionalEntriesComeOnlyWhereTheFileIsInstalled) {
  downloaded.entries = {Entry("", "o1.txt", "2"), Entry("", "o2.txt", "2"), Entry("", "o3.txt", "1")};
  installedList = {Entry("", "o1.txt", "1"), Entry("", "o2.txt", "1"), Entry("", "o3.txt", "1")};
  // Installed paths join the install path, folder and name the way targets do, here with an empty
  // folder; o2 is left out of the set.
  installedFiles = {"C:\\App\\\\o1.txt", "C:\\App\\\\o3.txt"};
  // Optional entries (necessary false) are fetched only when they changed and are installed: o1 is
  // both, o2 changed but is missing, and o3 is unchanged.
  const std::vector<PlannedEntry> optional = Plan(false);
  EXPECT_EQ(optional[0].action, EntryAction::kFetch);
  EXPECT_EQ(optional[1].action, EntryAction::kNotInstalled);
  EXPECT_EQ(optional[2].action, EntryAction::kUnchanged);
  EXPECT_EQ(Plan(true)[1].action, EntryAction::kFetch) << "necessary entries do not ask";
}

struct FileCase {
  const char* size;
  const char* sha256;
  const char* bytes;
  const char* difference;
};

class DownloadedFiles : public ::testing::TestWithParam<FileCase> {};

TEST_P(DownloadedFiles, MatchTheirEntryOrTellWhatDiffers) {
  // Only the entry's size and SHA-256 fields vary between cases; an empty field is not checked.
  const ListEntry entry{"", "a.txt", "1", GetParam().size, GetParam().sha256};
  EXPECT_EQ(CheckDownloadedFile(entry, FactsOfBytes(GetParam().bytes)), GetParam().difference);
}

constexpr char kLowerSha256OfAbc[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
constexpr char kSha256OfAbd[] = "A52D159F262B2C6DDB724A61840BEFC36EB30C88877A4030B65CBE86298449C9";

// Digests match in either letter case. Each difference is reported with the actual value first,
// and two differences are joined by a comma. A size must be plain decimal digits that fit a byte
// count, with no sign or spaces, and a digest must be exactly 64 hex digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadedFiles,
    ::testing::Values(
        FileCase{"", "", "anything", ""}, FileCase{"3", kSha256OfAbc, "abc", ""},
        FileCase{"3", kLowerSha256OfAbc, "abc", ""}, FileCase{"3", "", "abc", ""}, FileCase{"", kSha256OfAbc, "abc", ""},
        FileCase{"4", "", "abc", "Size 3 where the list says 4"},
        FileCase{"", kSha256OfAbd, "abc",
                 "SHA256 BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD where the list says "
                 "A52D159F262B2C6DDB724A61840BEFC36EB30C88877A4030B65CBE86298449C9"},
        FileCase{"3", kSha256OfAbc, "ab",
                 "Size 2 where the list says 3, SHA256 FB8E20FC2E4C3F248C60C39BD652F3C1347298BB977B8B4D5903B85055620603 "
                 "where the list says BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
        FileCase{"-3", "", "abc", "Size \"-3\" is not a byte count"},
        FileCase{"+3", "", "abc", "Size \"+3\" is not a byte count"},
        FileCase{"3 ", "", "abc", "Size \"3 \" is not a byte count"},
        FileCase{"99999999999999999999", "", "abc", "Size \"99999999999999999999\" is not a byte count"},
        FileCase{"", "BA78", "abc", "SHA256 \"BA78\" is not 64 hexadecimal digits"},
        FileCase{"", "ZA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD", "abc",
                 "SHA256 \"ZA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD\" is not 64 hexadecimal "
                 "digits"}));

TEST(DownloadedFiles, OnDiskAreReadOnlyWhenTheEntryAsks) {
  const ListEntry plain{"", "a.txt", "1", "", ""};
  const ListEntry checked{"", "a.txt", "1", "3", ""};
  // An entry with neither size nor digest passes without reading the file, even when the file is
  // missing; asking for a size turns the missing file into a failure.
  EXPECT_EQ(CheckDownloadedFileAt(plain, "/nonexistent/a.txt"), "");
  EXPECT_EQ(CheckDownloadedFileAt(checked, "/nonexistent/a.txt"), "the file cannot be read");
}

// The fallback (500 here) applies when the size is empty, signed, not all digits or too large,
// while 0 is a valid cap. 999999999999999999 passes, but 9999999999999999999 falls back.
TEST(DownloadCap, IsTheEntrysSizeWhenItIsAByteCount) {
  const struct {
    const char* size;
    uint64_t cap;
  } cases[] = {{"12", 12}, {"0", 0}, {"", 500}, {"-1", 500}, {"1e3", 500}, {"999999999999999999", 999999999999999999ull},
               {"9999999999999999999", 500}};
  for (const auto& c : cases) {
    EXPECT_EQ(DownloadCapFor(ListEntry{"", "a", "1", c.size, ""}, 500), c.cap) << c.size;
  }
}

TEST(SingleFilePath, SplitsIntoTheListsFolderAndName) {
  std::string folder, name;
  SplitRelativePath("a.txt", &folder, &name);
  EXPECT_EQ(folder, "");
  EXPECT_EQ(name, "a.txt");
  // Either separator splits the path: the last part is the name, and the folders are rejoined with
  // backslashes.
  SplitRelativePath("lua/lib\\m.lua", &folder, &name);
  EXPECT_EQ(folder, "lua\\lib");
  EXPECT_EQ(name, "m.lua");
}

}  // namespace
}  // namespace ostrel
