/*
 * Checks which relative paths and list entries count as staying inside their folder, and which
 * path components name DOS devices.
 */
#include <gtest/gtest.h>

#include "service/relative_path.h"

namespace ostrel {
namespace {

struct PathCase {
  const char* path;
  bool contained;
};

class RelativePaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(RelativePaths, StayInsideTheirFolder) {
  EXPECT_EQ(IsContainedRelativePath(GetParam().path), GetParam().contained) << GetParam().path;
}

// Accepted paths use backslash or slash between non-empty components. Rejected are empty paths,
// drive letters (even without a separator), UNC and rooted paths, the components ".", ".." and
// "...", colons, and components ending in a dot or a space. So "..a\\b" passes while "..a\\b.."
// fails. A device name fails in any component, yet "COM10", "lpt0" and "console.txt" are plain
// files.
INSTANTIATE_TEST_SUITE_P(Cases, RelativePaths,
                         ::testing::Values(PathCase{"Velune.exe", true}, PathCase{"lua\\main.lua", true},
                                           PathCase{"a/b.txt", true}, PathCase{"..a\\b", true},
                                           PathCase{"", false}, PathCase{"C:\\Windows\\x.dll", false},
                                           PathCase{"C:x.dll", false}, PathCase{"\\\\host\\share\\x", false},
                                           PathCase{"\\Windows\\x.dll", false}, PathCase{"/etc/x", false},
                                           PathCase{"..\\x.dll", false}, PathCase{"lua\\..\\..\\x", false},
                                           PathCase{"lua/../x", false}, PathCase{"..", false},
                                           PathCase{"lua\\...\\x", false}, PathCase{"lua\\", false},
                                           PathCase{"a\\\\b", false}, PathCase{"x.dll:stream", false},
                                           PathCase{".\\x.dll", false}, PathCase{"..a\\b..", false},
                                           PathCase{"x.dll.", false}, PathCase{"x.dll ", false},
                                           PathCase{"lua.\\x", false}, PathCase{"lua \\x", false},
                                           PathCase{"NUL", false}, PathCase{"lua\\con.txt", false},
                                           PathCase{"aux\\x.dll", false}, PathCase{"CON .txt", false},
                                           PathCase{"conout$", false}, PathCase{"Lpt9.log", false},
                                           PathCase{"console.txt", true}, PathCase{"COM10", true},
                                           PathCase{"lpt0", true}, PathCase{"nul_x.txt", true}));

struct DeviceCase {
  const char* component;
  bool device;
};

class DeviceNames : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceNames, AreRecognisedWithAnyCaseAndExtension) {
  EXPECT_EQ(IsDosDeviceName(GetParam().component), GetParam().device) << GetParam().component;
}

// Device names are CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, CONIN$ and CONOUT$, in any
// case. Whatever follows the first dot is ignored, and so are spaces before that dot, as "nul
// .txt" shows. A digit 0, a missing digit, or extra letters on either side make the name no
// device.
INSTANTIATE_TEST_SUITE_P(Cases, DeviceNames,
                         ::testing::Values(DeviceCase{"CON", true}, DeviceCase{"prn", true}, DeviceCase{"Aux.x", true},
                                           DeviceCase{"NUL.tar.gz", true}, DeviceCase{"com1", true},
                                           DeviceCase{"COM9.txt", true}, DeviceCase{"LPT1", true},
                                           DeviceCase{"CONIN$", true}, DeviceCase{"CONOUT$.x", true},
                                           DeviceCase{"nul  .txt", true}, DeviceCase{"COM0", false},
                                           DeviceCase{"COM", false}, DeviceCase{"LPT", false},
                                           DeviceCase{"CONX", false}, DeviceCase{"xCON", false},
                                           DeviceCase{"CONIN", false}, DeviceCase{"", false}));

// Folder and name are each checked as paths, except that the folder alone may be empty. A trailing
// space in the name fails, just as it does in a path.
TEST(ListEntries, AnEmptyFolderMeansTheFolderItselfButTheNameMustBeThere) {
  EXPECT_TRUE(IsContainedListEntry("", "Velune.exe"));
  EXPECT_TRUE(IsContainedListEntry("lua\\lib", "a.lua"));
  EXPECT_FALSE(IsContainedListEntry("", ""));
  EXPECT_FALSE(IsContainedListEntry("..", "x.dll"));
  EXPECT_FALSE(IsContainedListEntry("lua", "..\\..\\x.dll"));
  EXPECT_FALSE(IsContainedListEntry("C:\\Windows", "x.dll"));
  EXPECT_FALSE(IsContainedListEntry("", "NUL"));
  EXPECT_FALSE(IsContainedListEntry("COM1", "x.dll"));
  EXPECT_FALSE(IsContainedListEntry("lua", "a.lua "));
}

}  // namespace
}  // namespace ostrel
