/*
 * Tests MultiStringWriter, which packs names each with a terminator and keeps a closing empty name
 * after them, and the readers that split such an area back into names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probes/tullon/core/multi_string.h"

namespace {

using zel::tullon::MultiStringNamesLength;
using zel::tullon::MultiStringWriter;
using zel::tullon::ParseMultiString;

TEST(MultiStringWriter, WritesNamesAndTheClosingEmptyName) {
  char area[16];
  std::fill(std::begin(area), std::end(area), 'x');
  MultiStringWriter writer(area, sizeof area);
  EXPECT_TRUE(writer.Append("ab"));
  EXPECT_TRUE(writer.Append("cde"));
  EXPECT_EQ(writer.Used(), 7u);
  // Used counts the seven bytes of names and terminators, but not the closing zero at index 7.
  EXPECT_EQ(std::string(area, 8), std::string("ab\0cde\0\0", 8));
  EXPECT_EQ(area[8], 'x');
}

// Each append needs its bytes plus the closing zero; once "567" fills all ten, even an empty name
// has no room.
TEST(MultiStringWriter, LeavesOutWholeANameThatDoesNotFitAndNeverWritesPastTheRoom) {
  std::vector<char> area(12, 'x');
  MultiStringWriter writer(area.data(), 10);
  EXPECT_TRUE(writer.Append("1234"));      // 5 bytes + closing
  EXPECT_FALSE(writer.Append("56789"));    // would need 6 + closing
  EXPECT_TRUE(writer.Append("567"));       // exactly fills 10
  EXPECT_FALSE(writer.Append("8"));
  EXPECT_FALSE(writer.Append(""));
  EXPECT_EQ(std::string(area.data(), 10), std::string("1234\0" "567\0\0", 10));
  EXPECT_EQ(area[10], 'x');
  EXPECT_EQ(ParseMultiString(area.data(), 10), (std::vector<std::string>{"1234", "567"}));
}

TEST(MultiStringWriter, WritesNothingIntoNoRoomAndOnlyTheEndIntoOneByte) {
  char area[2] = {'x', 'x'};
  MultiStringWriter none(area, 0);
  EXPECT_FALSE(none.Append("a"));
  EXPECT_EQ(area[0], 'x');
  // With one byte of room only the closing zero fits, so the append fails yet that byte is
  // written.
  MultiStringWriter one(area, 1);
  EXPECT_FALSE(one.Append("a"));
  EXPECT_EQ(area[0], '\0');
  EXPECT_EQ(area[1], 'x');
}

TEST(ParseMultiString, DropsANameWithoutTerminatorInsideTheSize) {
  const char reply[] = {'a', 'b', '\0', 'c', 'd'};
  // The names length counts "ab" and its terminator, three bytes.
  EXPECT_EQ(ParseMultiString(reply, sizeof reply), std::vector<std::string>{"ab"});
  EXPECT_EQ(MultiStringNamesLength(reply, sizeof reply), 3u);
}

}  // namespace
