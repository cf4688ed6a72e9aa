// The file steps of an update run, in this process against the reference
// update server: the signed lists, the downloads of changed entries, the
// clean-up and the replacement.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "service/assistant_updater_win32.h"
#include "service/file_digest.h"
#include "service/replacement_win32.h"
#include "service/service_names.h"
#include "service/tests/win32/update_world.h"
#include "service/tests/win32/wine_test_support.h"
#include "service/version.h"
#include "testing/win32/process_runner.h"

namespace ostrel_test {
namespace {

using ostrel::CAssistantUpdater;

// Name for this suite's key and log prefixes.
constexpr char kName[] = "ZELBankFilesTest";
// Version handed to the updater as the server's; a finished replacement writes it to the key's
// Version.
constexpr char kServerVersion[] = "2.0.0.1";
// Server URL that list downloads fail on, used to make the run stop at the first list.
constexpr char kUnreachable[] = "http://127.0.0.1:1/quenbar";

// No token means no assistant restart, so FirstAfterUpdate stays unwritten after a replacement.
HANDLE NoUser() { return nullptr; }

// Install folder with DownLoad and sub beneath it, and a server folder reached at HttpBase() +
// "/quenbar/files_test"; the key names both and says version 1.0.0.0.
class UpdateFiles : public ::testing::Test {
 protected:
  static std::string Root() { return zel_testing::ThisProgramDirectory() + "update_files"; }
  static std::string Install() { return Root() + "\\install"; }
  static std::string Download() { return Install() + "\\DownLoad"; }
  static std::string Server() { return ServerFilesDir() + "\\files_test"; }

  void SetUp() override {
    SetServerAnswers("{}");
    RemoveTree(Root());
    RemoveTree(Server());
    MakeFolders(Download() + "\\sub");
    MakeFolders(Install() + "\\sub");
    MakeFolders(Server() + "\\sub");
    CreateAssistantKey(kName, Install(), HttpBase() + "/quenbar/files_test");
    SetKeyText(kName, "Version", "1.0.0.0");

    // Installed: a, b, sub\c and opt1, with the lists marking them "1"; opt2 is in the installed
    // optional list but has no file.
    Installed("a.txt", "old a");
    Installed("b.txt", "old b");
    Installed("sub\\c.txt", "old c");
    Installed("opt1.txt", "old opt1");
    WriteWholeFile(Install() + "\\Digest.xml",
                   SignedList({{"", "a.txt", "1"}, {"", "b.txt", "1"}, {"sub", "c.txt", "1"}}));
    WriteWholeFile(Install() + "\\Digest_n.xml", SignedList({{"", "opt1.txt", "1"}, {"", "opt2.txt", "1"}}));

    // Each offered file holds "new " plus its name, so a test can tell which copy landed where.
    for (const char* name : {"a.txt", "b.txt", "sub\\c.txt", "new.txt", "opt1.txt", "opt2.txt"}) {
      Offered(name, std::string("new ") + name);
    }
    // The server raises a, c, opt1 and opt2 to "2" and adds new.txt, while b stays at "1". Changed
    // entries are a, sub\c, new.txt and opt1; opt2 is left out because it is optional and no
    // installed file exists.
    OfferLists({{"", "a.txt", "2"}, {"", "b.txt", "1"}, {"sub", "c.txt", "2"}, {"", "new.txt", "1"}},
               {{"", "opt1.txt", "2"}, {"", "opt2.txt", "2"}});
  }

  void TearDown() override {
    DeleteAssistantKey(kName);
    RemoveTree(Root());
    RemoveTree(Server());
    // Removes the file the escape test offers one folder above the server folder.
    DeleteFileA((ServerFilesDir() + "\\evil.txt").c_str());
  }

  static void Installed(const std::string& name, const std::string& text) {
    WriteWholeFile(Install() + "\\" + name, text);
  }
  static void Offered(const std::string& name, const std::string& text) {
    WriteWholeFile(Server() + "\\" + name, text);
  }
  static void OfferLists(const std::vector<ListFile>& necessary, const std::vector<ListFile>& optional) {
    WriteWholeFile(Server() + "\\Digest.xml", SignedList(necessary));
    WriteWholeFile(Server() + "\\Digest_n.xml", SignedList(optional));
  }
  static std::string InstalledText(const std::string& name) { return ReadWholeFile(Install() + "\\" + name); }
  static bool Downloaded(const std::string& name) { return FileExists(Download() + "\\" + name); }

  RecordingLog log_;
};

// Order of a run: fetch and verify both lists, download the necessary entries (true), then the
// optional ones (false), then replace.
TEST_F(UpdateFiles, DownloadsTheChangedEntriesAndCopiesThemOverTheInstallFolder) {
  // Stale files under DownLoad and its subfolder are cleared by the download step, while the file
  // under .keep stays.
  WriteWholeFile(Download() + "\\stale.txt", "left from an earlier run");
  WriteWholeFile(Download() + "\\sub\\stale.txt", "left from an earlier run");
  MakeFolders(Download() + "\\.keep");
  WriteWholeFile(Download() + "\\.keep\\x.txt", "not ours");
  CAssistantUpdater updater(log_, kName, "", 1, kServerVersion, NoUser);

  ASSERT_TRUE(updater.DownLoadFileList_XML());
  ASSERT_TRUE(updater.DownloadFiles(true));
  ASSERT_TRUE(updater.DownloadFiles(false));
  EXPECT_TRUE(Downloaded("a.txt"));
  EXPECT_TRUE(Downloaded("sub\\c.txt"));
  EXPECT_TRUE(Downloaded("new.txt"));
  EXPECT_TRUE(Downloaded("opt1.txt"));
  EXPECT_FALSE(Downloaded("b.txt")) << "unchanged";
  EXPECT_FALSE(Downloaded("opt2.txt")) << "optional and not installed";
  EXPECT_FALSE(Downloaded("stale.txt"));
  EXPECT_FALSE(Downloaded("sub\\stale.txt"));
  EXPECT_TRUE(Downloaded(".keep\\x.txt"));
  EXPECT_TRUE(Downloaded("Digest.xml"));
  // The clean-up spares the two lists just fetched and logs each as "NoDelete".
  EXPECT_TRUE(log_.Has("NoDelete", "Digest.xml"));
  EXPECT_TRUE(log_.Has("NoDelete", "Digest_n.xml"));
  // A sub entry's URL joins base, folder and name with "/"; a root entry's empty folder gives a
  // double slash, as the size test shows.
  EXPECT_TRUE(log_.Has("Success", HttpBase() + "/quenbar/files_test/sub/c.txt"));

  // Copies the downloads, Digest.xml included, over the install folder, records the server version
  // and today's date, and sends a quit to both peers, which are logged as not found.
  ASSERT_TRUE(updater.ReplaceFiles());
  EXPECT_EQ(InstalledText("a.txt"), "new a.txt");
  EXPECT_EQ(InstalledText("sub\\c.txt"), "new sub\\c.txt");
  EXPECT_EQ(InstalledText("new.txt"), "new new.txt");
  EXPECT_EQ(InstalledText("b.txt"), "old b");
  EXPECT_EQ(InstalledText("Digest.xml"), ReadWholeFile(Server() + "\\Digest.xml"));
  // The .keep folder under DownLoad is not copied into the install folder.
  EXPECT_FALSE(FileExists(Install() + "\\.keep"));
  EXPECT_EQ(KeyText(kName, "Version"), kServerVersion);
  SYSTEMTIME now;
  GetLocalTime(&now);
  EXPECT_EQ(KeyText(kName, "UpdateTime"), ostrel::FormatUpdateDate(ostrel::Date{now.wYear, now.wMonth, now.wDay}));
  EXPECT_EQ(KeyText(kName, "FirstAfterUpdate"), "(missing)") << "nobody to restart the assistant for";
  EXPECT_TRUE(log_.Has(std::string(kName) + "ZEL_PopQuitCmd", "No Find reZiz Pipe !!!"));
  EXPECT_TRUE(log_.Has(std::string(kName) + "ZEL_AssistantQuitCmd", "No Find Velune Pipe !!!"));
}

// Wine's URL Moniker stores a 404 page as a successful download (Windows
// fails it), so failed downloads here come from an unreachable server or a
// missing target folder.
TEST_F(UpdateFiles, AListThatCannotBeFetchedOrDoesNotVerifyStopsTheRun) {
  {
    // This URL overrides the key's, and the failure is logged under the list's full URL.
    CAssistantUpdater updater(log_, kName, kUnreachable, 1, kServerVersion, NoUser);
    EXPECT_FALSE(updater.DownLoadFileList_XML());
    EXPECT_TRUE(log_.Has(std::string(kUnreachable) + "/Digest.xml", "DownLoad XML Failed"));
  }
  std::string list = SignedList({{"", "a.txt", "2"}});
  // Changes the first character of "a.txt" after signing, so the signature no longer matches.
  // Placing the list as Digest_n.xml shows that the optional list is verified too.
  list[list.find("a.txt")] = 'x';
  WriteWholeFile(Server() + "\\Digest_n.xml", list);
  CAssistantUpdater updater(log_, kName, "", 1, kServerVersion, NoUser);
  EXPECT_FALSE(updater.DownLoadFileList_XML());
  EXPECT_TRUE(log_.Has(Download() + "\\Digest_n.xml", "VerifyXMLSignature Failed"));
}

TEST_F(UpdateFiles, AFailedDownloadFailsTheListButTheOtherEntriesStillCome) {
  // newdir exists on the server but not under DownLoad, so that entry has no target folder and
  // fails; a.txt after it still comes.
  OfferLists({{"newdir", "x.txt", "1"}, {"", "a.txt", "2"}}, {});
  MakeFolders(Server() + "\\newdir");
  Offered("newdir\\x.txt", "in a folder the install does not have");
  CAssistantUpdater updater(log_, kName, "", 1, kServerVersion, NoUser);
  ASSERT_TRUE(updater.DownLoadFileList_XML());
  EXPECT_FALSE(updater.DownloadFiles(true));
  EXPECT_TRUE(Downloaded("a.txt"));
  // The logged text is the local path followed directly by the URL.
  EXPECT_TRUE(log_.Has("Failed", Download() + "\\newdir\\x.txt" + HttpBase() + "/quenbar/files_test/newdir/x.txt"));
}

TEST_F(UpdateFiles, EntriesThatWouldLeaveTheFoldersAreNeverDownloaded) {
  // Without the check the first entry would land in the install folder
  // itself, the last one on the drive's root.
  Offered("..\\evil.txt", "escaped");
  // Three escapes: a ".." folder, a name that climbs two folders, and an absolute folder. Each is
  // logged as "OutsideInstallFolder" and skipped; the list fails, yet a.txt still downloads.
  OfferLists({{"..", "evil.txt", "1"}, {"", "..\\..\\evil.txt", "1"}, {"C:\\", "evil.txt", "1"}, {"", "a.txt", "2"}},
             {});
  CAssistantUpdater updater(log_, kName, "", 1, kServerVersion, NoUser);
  ASSERT_TRUE(updater.DownLoadFileList_XML());
  EXPECT_FALSE(updater.DownloadFiles(true));
  EXPECT_TRUE(Downloaded("a.txt"));
  EXPECT_FALSE(FileExists(Install() + "\\evil.txt"));
  EXPECT_FALSE(FileExists(Root() + "\\evil.txt"));
  EXPECT_FALSE(FileExists("C:\\evil.txt"));
  EXPECT_TRUE(log_.Has("OutsideInstallFolder", "..\\evil.txt"));
  // The folder "C:\" joined with "\" gives a double backslash in the logged path.
  EXPECT_TRUE(log_.Has("OutsideInstallFolder", "C:\\\\evil.txt"));
}

// a.txt's entry matches its bytes, b.txt's entry describes "new b.txt" while the server has
// "tampered", new.txt claims 9 bytes while "new new.txt" has 11, and c.txt's SHA256 is not hex.
TEST_F(UpdateFiles, EntriesWithSizeAndSha256ComeOnlyWhenTheBytesMatch) {
  Offered("b.txt", "tampered");
  OfferLists({EntryFor("", "a.txt", "2", "new a.txt"), EntryFor("", "b.txt", "2", "new b.txt"),
              {"", "new.txt", "1", "9", ""}, {"sub", "c.txt", "2", "", "not hex"}},
             {});
  CAssistantUpdater updater(log_, kName, "", 1, kServerVersion, NoUser);
  ASSERT_TRUE(updater.DownLoadFileList_XML());
  EXPECT_FALSE(updater.DownloadFiles(true));
  EXPECT_TRUE(Downloaded("a.txt"));
  EXPECT_FALSE(Downloaded("b.txt")) << "a file that is not what its entry says does not stay";
  EXPECT_FALSE(Downloaded("new.txt"));
  EXPECT_FALSE(Downloaded("sub\\c.txt"));
  // An entry of the install folder itself is joined with an empty folder.
  const std::string b = Download() + "\\\\b.txt: Size 8 where the list says 9, SHA256 " +
                        ostrel::FactsOfBytes("tampered").sha256 + " where the list says " +
                        ostrel::FactsOfBytes("new b.txt").sha256;
  // "tampered" is 8 bytes against the 9 of "new b.txt"; the size and hash mismatches are reported
  // together on one line.
  EXPECT_TRUE(log_.Has("VerifyFailed", b));
  // Longer than its Size: the download itself stops at that many bytes.
  EXPECT_TRUE(log_.Has("Failed", Download() + "\\\\new.txt" + HttpBase() + "/quenbar/files_test//new.txt"));
  EXPECT_TRUE(log_.Has("VerifyFailed", Download() + "\\sub\\c.txt: SHA256 \"not hex\" is not 64 hexadecimal digits"));
  EXPECT_TRUE(log_.Has("Success", HttpBase() + "/quenbar/files_test//a.txt"));
}

// Version each signed list carries, whether the run accepts them, and for a refusal its message
// and which list it names.
struct ListVersionCase {
  const char* necessaryVersion;
  const char* optionalVersion;
  bool accepted;
  const char* refusal;  // the log line's message, for the list named by `optional`
  bool optional;
};

class ListVersion : public UpdateFiles, public ::testing::WithParamInterface<ListVersionCase> {};

TEST_P(ListVersion, MustBeTheServersAndNotOlderThanTheInstalledOne) {
  WriteWholeFile(Server() + "\\Digest.xml", SignedList({{"", "a.txt", "2"}}, GetParam().necessaryVersion));
  WriteWholeFile(Server() + "\\Digest_n.xml", SignedList({}, GetParam().optionalVersion));
  SetKeyText(kName, "Version", "1.5.0.0");
  CAssistantUpdater updater(log_, kName, "", 1, "1.5.0.0", NoUser);
  EXPECT_EQ(updater.DownLoadFileList_XML(), GetParam().accepted);
  if (!GetParam().accepted) {
    EXPECT_TRUE(log_.Has(Download() + (GetParam().optional ? "\\Digest_n.xml" : "\\Digest.xml"), GetParam().refusal));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListVersion,
    ::testing::Values(ListVersionCase{"", "", true, "", false}, ListVersionCase{"1.5.0.0", "1.5.0.0", true, "", false},
                      ListVersionCase{"1.5.0.0", "", true, "", false},
                      ListVersionCase{"1.6.0.0", "", false, "List Version 1.6.0.0 is not the server version 1.5.0.0",
                                      false},
                      ListVersionCase{"", "1.4.0.0", false, "List Version 1.4.0.0 is not the server version 1.5.0.0",
                                      true}));

TEST_F(UpdateFiles, AListOlderThanTheInstalledVersionIsRefusedEvenAsTheServersVersion) {
  OfferLists({{"", "a.txt", "2"}}, {});
  WriteWholeFile(Server() + "\\Digest.xml", SignedList({{"", "a.txt", "2"}}, "0.9.0.0"));
  CAssistantUpdater updater(log_, kName, "", 1, "0.9.0.0", NoUser);
  EXPECT_FALSE(updater.DownLoadFileList_XML());
  EXPECT_TRUE(log_.Has(Download() + "\\Digest.xml", "List Version 0.9.0.0 is older than the installed Version 1.0.0.0"));
}

// The signature is valid, so the refusal comes from parsing: a list that declares a DOCTYPE with
// an entity does not parse.
TEST_F(UpdateFiles, ASignedListThatDoesNotParseStopsTheRun) {
  std::string list;
  zel_list_signer::SignList("<!DOCTYPE L [<!ENTITY x \"y\">]><L><FileInfo><File FileName=\"a.txt\"/></FileInfo></L>",
                            zel_list_signer::TestListPrivateKeyPem(), &list);
  WriteWholeFile(Server() + "\\Digest.xml", list);
  CAssistantUpdater updater(log_, kName, "", 1, kServerVersion, NoUser);
  EXPECT_FALSE(updater.DownLoadFileList_XML());
  EXPECT_TRUE(log_.Has(Download() + "\\Digest.xml", "XML Parse Failed"));
}

// DownLoad is filled by hand, so only ReplaceFiles runs here.
TEST_F(UpdateFiles, AFailedCopyPutsBackEveryReplacedFileAndLeavesTheListsAlone) {
  const std::string installedList = ReadWholeFile(Install() + "\\Digest.xml");
  WriteWholeFile(Download() + "\\Digest.xml", "new list");
  WriteWholeFile(Download() + "\\a.txt", "new a");
  WriteWholeFile(Download() + "\\b.txt", "new b");
  WriteWholeFile(Download() + "\\new.txt", "new file");
  WriteWholeFile(Download() + "\\sub\\c.txt", "new c");
  // Opened without write sharing, so copying over sub\c.txt fails. a, b and new come first, since
  // files precede subfolders, and all three must be undone.
  zel::UniqueHandle held(CreateFileA((Install() + "\\sub\\c.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  CAssistantUpdater updater(log_, kName, "", 1, kServerVersion, NoUser);
  EXPECT_FALSE(updater.ReplaceFiles());
  EXPECT_TRUE(log_.Has("CopyFailed", Install() + "\\sub\\c.txt"));
  EXPECT_EQ(InstalledText("a.txt"), "old a");
  EXPECT_EQ(InstalledText("b.txt"), "old b");
  EXPECT_FALSE(FileExists(Install() + "\\new.txt"));
  EXPECT_EQ(InstalledText("sub\\c.txt"), "old c");
  // Digest.xml still holds the installed list and Version is unchanged, so a failed run leaves the
  // lists and the key as they were.
  EXPECT_EQ(InstalledText("Digest.xml"), installedList);
  EXPECT_TRUE(log_.Has("Restored", Install() + "\\a.txt"));
  EXPECT_FALSE(FileExists(Install() + "\\DownLoad.journal"));
  EXPECT_FALSE(FileExists(Install() + "\\DownLoad.previous"));
  EXPECT_EQ(KeyText(kName, "Version"), "1.0.0.0");

  // The retry uses the same DownLoad contents, which the failed run left in place.
  held.Reset();
  ASSERT_TRUE(updater.ReplaceFiles());
  EXPECT_EQ(InstalledText("sub\\c.txt"), "new c");
  EXPECT_EQ(InstalledText("Digest.xml"), "new list");
  EXPECT_FALSE(FileExists(Install() + "\\DownLoad.previous")) << "the previous bytes go once the run is done";
  EXPECT_EQ(KeyText(kName, "Version"), kServerVersion);
}

TEST_F(UpdateFiles, AnInterruptedReplacementIsUndoneFromItsJournal) {
  // As a stop midway leaves it: a.txt replaced, new.txt created, the copy
  // of b.txt announced but never begun.
  MakeFolders(Install() + "\\DownLoad.previous");
  WriteWholeFile(Install() + "\\DownLoad.previous\\a.txt", "old a");
  WriteWholeFile(Install() + "\\a.txt", "new a");
  WriteWholeFile(Install() + "\\new.txt", "new file");
  // A header, then "B" lines naming files whose copy in DownLoad.previous is put back and "N"
  // lines naming files to delete. The last line is cut short and matches no file, so b.txt keeps
  // its bytes.
  WriteWholeFile(Install() + "\\DownLoad.journal", "ZEL replacement journal 1\nB a.txt\nN new.txt\nB b.t");
  EXPECT_TRUE(ostrel::RestoreInterruptedReplacement(log_, Install()));
  EXPECT_EQ(InstalledText("a.txt"), "old a");
  EXPECT_EQ(InstalledText("b.txt"), "old b");
  EXPECT_FALSE(FileExists(Install() + "\\new.txt"));
  EXPECT_FALSE(FileExists(Install() + "\\DownLoad.journal"));
  EXPECT_FALSE(FileExists(Install() + "\\DownLoad.previous"));
  // Restoring logs under the journal's path and removes both the journal and DownLoad.previous.
  EXPECT_TRUE(log_.Has("RestoreReplacement", Install() + "\\DownLoad.journal"));
  log_.lines.clear();
  // With no journal there is nothing to undo: the call succeeds and logs nothing.
  EXPECT_TRUE(ostrel::RestoreInterruptedReplacement(log_, Install())) << "nothing to undo";
  EXPECT_TRUE(log_.lines.empty());
}

struct LockedCase {
  const char* lockedName;
  bool replaced;
};

class LockedFile : public UpdateFiles, public ::testing::WithParamInterface<LockedCase> {};

// The installed file is opened with no sharing, so copying over it fails.
TEST_P(LockedFile, StopsTheReplacementUnlessItIsAProtectedName) {
  const std::string name = GetParam().lockedName;
  Installed(name, "held by a browser");
  WriteWholeFile(Download() + "\\" + name, "new module");
  WriteWholeFile(Download() + "\\sub\\c.txt", "new c");
  zel::UniqueHandle held(CreateFileA((Install() + "\\" + name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                     nullptr));
  ASSERT_TRUE(held);
  CAssistantUpdater updater(log_, kName, "", 1, kServerVersion, NoUser);
  // A locked file with a protected name is skipped without a CopyFailed line and the run
  // completes. Any other locked file stops the run and logs both of its paths.
  EXPECT_EQ(updater.ReplaceFiles(), GetParam().replaced);
  EXPECT_EQ(KeyText(kName, "Version"), GetParam().replaced ? kServerVersion : "1.0.0.0");
  EXPECT_EQ(log_.Has("CopyFailed", Download() + "\\" + name), !GetParam().replaced);
  EXPECT_EQ(log_.Has("CopyFailed", Install() + "\\" + name), !GetParam().replaced);
  // Files come before subfolders, so the subfolder is never reached after a stop.
  EXPECT_EQ(InstalledText("sub\\c.txt"), GetParam().replaced ? "new c" : "old c");
}

// "torvik.dll" stops the run where "Torvik.dll" does not, so protected names are matched with
// case.
INSTANTIATE_TEST_SUITE_P(Cases, LockedFile,
                         ::testing::Values(LockedCase{"Torvik.dll", true}, LockedCase{"zelEBService.exe", true},
                                           LockedCase{"torvik.dll", false}, LockedCase{"Other.dll", false}));

// The running program's own file counts as one of its modules; the same path with a suffix does
// not.
TEST(OwnModule, IsTheFileOfAModuleOfThisProcess) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  EXPECT_TRUE(ostrel::IsOwnModule(path));
  EXPECT_FALSE(ostrel::IsOwnModule(std::string(path) + ".other"));
}

}  // namespace
}  // namespace ostrel_test
