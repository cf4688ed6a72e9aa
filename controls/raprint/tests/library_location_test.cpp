/*
 * Tests how vendor library names are sorted and mapped to registered places. FormOfLibraryName
 * must accept only a bare file name or a drive-rooted local path. It must refuse network, device,
 * URL, relative, drive-relative, stream, empty and NUL-containing names. RegisteredLibraryPath,
 * given a fixed registered list and system folder, must return a path only for a match with a
 * registered local path or a registered bare name placed in the system folder, and an empty string
 * otherwise.
 */
#include "controls/raprint/library_location.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zel::raprint::FormOfLibraryName;
using zel::raprint::LibraryNameForm;
using zel::raprint::RegisteredLibraryPath;

struct FormCase {
  const char* name;
  std::string library;
  LibraryNameForm form;
};

// A name without an extension still counts as a file name. Forward slashes are accepted in a drive
// path but refused in UNC form.
const FormCase kForms[] = {
    {"FileName", "vendor.dll", LibraryNameForm::kFileName},
    {"FileNameWithoutExtension", "vendor", LibraryNameForm::kFileName},
    {"LocalPath", "C:\\Program Files\\Vendor\\vendor.dll", LibraryNameForm::kLocalPath},
    {"LocalPathWithSlashes", "d:/vendor/vendor.dll", LibraryNameForm::kLocalPath},
    {"Unc", "\\\\host\\share\\evil.dll", LibraryNameForm::kRefused},
    {"UncWithSlashes", "//host/share/evil.dll", LibraryNameForm::kRefused},
    {"DevicePath", "\\\\?\\C:\\evil.dll", LibraryNameForm::kRefused},
    {"Url", "http://evil.test/evil.dll", LibraryNameForm::kRefused},
    {"FileUrl", "file:///C:/evil.dll", LibraryNameForm::kRefused},
    {"RelativeWithFolder", "sub\\evil.dll", LibraryNameForm::kRefused},
    {"DotFolder", ".\\evil.dll", LibraryNameForm::kRefused},
    {"ParentFolder", "..\\evil.dll", LibraryNameForm::kRefused},
    {"RootedWithoutDrive", "\\evil.dll", LibraryNameForm::kRefused},
    {"DriveRelative", "C:evil.dll", LibraryNameForm::kRefused},
    {"AlternateStream", "C:\\vendor\\vendor.dll:evil", LibraryNameForm::kRefused},
    {"Empty", "", LibraryNameForm::kRefused},
    {"EmbeddedNul", std::string("vendor.dll\0x", 12), LibraryNameForm::kRefused},
};

class LibraryNameForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(LibraryNameForms, SortsTheName) { EXPECT_EQ(FormOfLibraryName(GetParam().library), GetParam().form); }

INSTANTIATE_TEST_SUITE_P(Table, LibraryNameForms, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.name); });

// One registration of each kind: a bare file name, a local path, a UNC path and a relative path;
// only the first two can give a place.
const std::vector<std::string> kRegistered = {"rsaenh.dll", "C:\\Program Files\\Vendor\\vendor.dll",
                                              "\\\\host\\share\\registered.dll", "relative\\other.dll"};
const std::string kSystem = "C:\\WINDOWS\\system32\\";

struct PathCase {
  const char* name;
  std::string library;
  std::string path;  // empty: not registered
};

// Matching ignores case and slash direction. A bare name matches a registered local path by its
// last part, and a registered bare name resolves into kSystem. UNC and relative registrations
// never resolve, and a path with a '..' detour does not match the registered path.
const PathCase kPaths[] = {
    {"FileNameOfALocalPath", "vendor.dll", "C:\\Program Files\\Vendor\\vendor.dll"},
    {"FileNameInOtherCase", "VENDOR.DLL", "C:\\Program Files\\Vendor\\vendor.dll"},
    {"WholeLocalPath", "c:/program files/vendor/Vendor.dll", "C:\\Program Files\\Vendor\\vendor.dll"},
    {"RegisteredFileNameLivesInTheSystemFolder", "rsaenh.dll", "C:\\WINDOWS\\system32\\rsaenh.dll"},
    {"SystemFolderPathOfARegisteredFileName", "C:\\WINDOWS\\system32\\rsaenh.dll", "C:\\WINDOWS\\system32\\rsaenh.dll"},
    {"UnregisteredFileName", "evil.dll", ""},
    {"UnregisteredLocalPath", "C:\\Temp\\vendor.dll", ""},
    {"ParentFolderTrick", "C:\\Program Files\\Vendor\\..\\Vendor\\vendor.dll", ""},
    {"FileNameWithoutItsExtension", "vendor", ""},
    {"RegisteredUncIsNoPlace", "registered.dll", ""},
    {"UncNamingARegisteredPath", "\\\\host\\share\\registered.dll", ""},
    {"RegisteredRelativeIsNoPlace", "other.dll", ""},
    {"RelativeNamingARegisteredFile", "Vendor\\vendor.dll", ""},
};

class RegisteredLibraries : public ::testing::TestWithParam<PathCase> {};

TEST_P(RegisteredLibraries, NamesOnlyWhatTheMachineRegistered) {
  EXPECT_EQ(RegisteredLibraryPath(GetParam().library, kRegistered, kSystem), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(Table, RegisteredLibraries, ::testing::ValuesIn(kPaths),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a system folder, a registered bare name has nowhere to live, so the result is empty.
TEST(RegisteredLibraries, ABareEntryWithoutASystemFolderIsNoPlace) {
  EXPECT_EQ(RegisteredLibraryPath("rsaenh.dll", kRegistered, ""), "");
}

}  // namespace
