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

INSTANTIATE_TEST_SUITE_P(Cases, RelativePaths,
                         ::testing::Values(PathCase{"Velune.exe", true}, PathCase{"lua\\main.lua", true},
                                           PathCase{"a/b.txt", true}, PathCase{"..a\\b..", true},
                                           PathCase{"", false}, PathCase{"C:\\Windows\\x.dll", false},
                                           PathCase{"C:x.dll", false}, PathCase{"\\\\host\\share\\x", false},
                                           PathCase{"\\Windows\\x.dll", false}, PathCase{"/etc/x", false},
                                           PathCase{"..\\x.dll", false}, PathCase{"lua\\..\\..\\x", false},
                                           PathCase{"lua/../x", false}, PathCase{"..", false},
                                           PathCase{"lua\\...\\x", false}, PathCase{"lua\\", false},
                                           PathCase{"a\\\\b", false}, PathCase{"x.dll:stream", false},
                                           PathCase{".\\x.dll", false}));

TEST(ListEntries, AnEmptyFolderMeansTheFolderItselfButTheNameMustBeThere) {
  EXPECT_TRUE(IsContainedListEntry("", "Velune.exe"));
  EXPECT_TRUE(IsContainedListEntry("lua\\lib", "a.lua"));
  EXPECT_FALSE(IsContainedListEntry("", ""));
  EXPECT_FALSE(IsContainedListEntry("..", "x.dll"));
  EXPECT_FALSE(IsContainedListEntry("lua", "..\\..\\x.dll"));
  EXPECT_FALSE(IsContainedListEntry("C:\\Windows", "x.dll"));
}

}  // namespace
}  // namespace ostrel
