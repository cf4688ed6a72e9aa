/*
 * Tests checking a signed list. One generated key pair signs every list and checks it. Lists come
 * from ListXml and SignList, so each case differs from a good list only in what it sets out to
 * break. Problem cases expect exactly one reported line. Folder cases then compare each entry's
 * Size and SHA256 with files written to a scratch folder.
 */
#include "tools/pendrel/core/list_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/pendrel/core/list_builder.h"
#include "tools/pendrel/core/list_signing.h"
#include "tools/pendrel/core/tests/scratch_folder.h"

namespace {

using pendrel::ListFile;
using pendrel_testing::ScratchFolder;

struct Keys {
  std::string privatePem;
  std::string publicPem;
};

// The pair is made once, on first use, and shared by all tests.
const Keys& TheKeys() {
  static const Keys keys = [] {
    Keys made;
    pendrel::GenerateListKeyPair(&made.privatePem, &made.publicPem);
    return made;
  }();
  return keys;
}

// `out` stays empty when signing fails, because SignListBytes writes its output only on success.
std::string Signed(const std::vector<ListFile>& files, const std::string& version = "") {
  std::string out;
  pendrel::SignList(pendrel::ListXml(files, version), TheKeys().privatePem, &out);
  return out;
}

// Size 3 and the SHA-256 of "abc" match the file that the folder cases write.
const ListFile kVelune{"", "Velune.exe", "11", "3", pendrel::Sha256Hex("abc")};
const ListFile kScript{"lua", "main.lua", "22", "5", pendrel::Sha256Hex("print")};

TEST(CheckSignedList, AcceptsAGoodListAndReadsItAsTheServiceDoes) {
  const pendrel::ListCheck check = pendrel::CheckSignedList(Signed({kVelune, kScript}, "1.0.10.2"), TheKeys().publicPem);
  EXPECT_TRUE(check.signatureValid);
  EXPECT_TRUE(check.problems.empty()) << check.problems.front();
  EXPECT_EQ(check.version, "1.0.10.2");
  // The entries keep the order of the list, so index 1 is the script.
  ASSERT_EQ(check.entries.size(), 2u);
  EXPECT_EQ(check.entries[1].path, "lua");
  EXPECT_EQ(check.entries[1].sha256, kScript.sha256);
}

// No Version, Size or SHA256 at all still gives no problems.
TEST(CheckSignedList, AcceptsAListWithoutTheNewAttributes) {
  const pendrel::ListCheck check = pendrel::CheckSignedList(Signed({ListFile{"", "Velune.exe", "11"}}), TheKeys().publicPem);
  EXPECT_TRUE(check.problems.empty());
  EXPECT_EQ(check.version, "");
}

struct ProblemCase {
  const char* name;
  std::string list;
  std::string problem;  // a part of the one problem reported
};

// The byte is changed after signing, so the XML still parses and the path is still accepted; only
// the signature fails.
std::string WithByteChanged(std::string list) {
  list[list.find("Velune")] = 'W';
  return list;
}

class ListProblems : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(ListProblems, AreReported) {
  const pendrel::ListCheck check = pendrel::CheckSignedList(GetParam().list, TheKeys().publicPem);
  ASSERT_EQ(check.problems.size(), 1u);
  EXPECT_NE(check.problems[0].find(GetParam().problem), std::string::npos) << check.problems[0];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListProblems,
    ::testing::Values(
        ProblemCase{"Tampered", WithByteChanged(Signed({kVelune})), "signature"},
        ProblemCase{"Unsigned", pendrel::ListXml({kVelune}), "signature"},
        ProblemCase{"UnsafePath", Signed({ListFile{"..", "Velune.exe", "11"}}), "..\\Velune.exe: the update service"},
        ProblemCase{"DriveInName", Signed({ListFile{"", "C:x.exe", "11"}}), "refuses"},
        ProblemCase{"SizeNotDecimal", Signed({ListFile{"", "a", "1", "12a"}}), "a: Size"},
        ProblemCase{"ShortSha256", Signed({ListFile{"", "a", "1", "", "ABC"}}), "a: SHA256"},
        ProblemCase{"ThreeFieldVersion", Signed({kVelune}, "1.0.10"), "Version"}),
    [](const ::testing::TestParamInfo<ProblemCase>& info) { return std::string(info.param.name); });

TEST(CheckSignedList, AListThatDoesNotParseIsRejected) {
  std::string broken;
  // Signing needs only a "<", so these mismatched tags get a valid signature but fail to parse.
  // The check stops after one problem.
  pendrel::SignList("<DigestList><FileInfo></DigestList>", TheKeys().privatePem, &broken);
  const pendrel::ListCheck check = pendrel::CheckSignedList(broken, TheKeys().publicPem);
  EXPECT_TRUE(check.signatureValid);
  EXPECT_FALSE(check.parses);
  EXPECT_EQ(check.problems.size(), 1u);
}

struct FolderCase {
  const char* name;
  std::string veluneBytes;  // empty: no such file
  std::vector<std::string> problems;  // a part of each problem reported
};

class AgainstFolder : public ::testing::TestWithParam<FolderCase> {};

// The script's SHA256 is lower-cased to show that the comparison ignores case. Velune.exe is
// written only when the case gives it bytes.
TEST_P(AgainstFolder, ComparesSizeAndSha256) {
  ScratchFolder folder;
  folder.Write("lua/main.lua", "print");
  if (!GetParam().veluneBytes.empty()) folder.Write("Velune.exe", GetParam().veluneBytes);
  ListFile lowerCase = kScript;
  for (char& c : lowerCase.sha256) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  pendrel::ListCheck check = pendrel::CheckSignedList(Signed({kVelune, lowerCase}), TheKeys().publicPem);
  pendrel::CheckEntriesAgainstFolder(folder.Path().u8string(), &check);
  ASSERT_EQ(check.problems.size(), GetParam().problems.size());
  for (size_t i = 0; i < check.problems.size(); ++i) {
    EXPECT_NE(check.problems[i].find(GetParam().problems[i]), std::string::npos) << check.problems[i];
  }
}

// "abcd" gives two problems, Size first and SHA256 second, the order CheckEntriesAgainstFolder
// adds them in.
INSTANTIATE_TEST_SUITE_P(Cases, AgainstFolder,
                         ::testing::Values(FolderCase{"Same", "abc", {}},
                                           FolderCase{"Missing", "", {"Velune.exe: no such file"}},
                                           FolderCase{"Longer", "abcd",
                                                      {"Velune.exe: Size 3, the file has 4", "Velune.exe: SHA256"}},
                                           FolderCase{"OtherBytes", "abd", {"Velune.exe: SHA256 differs"}}),
                         [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

}  // namespace
