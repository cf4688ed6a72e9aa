/*
 * Tests Draxel typing by revision and the Fennor filter, table and count text. Then checks which
 * buffer each probe's Answer returns and what an earlier answer's pointer holds after a later
 * call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probes/draxel/draxel_core.h"
#include "probes/fennor/fennor_core.h"

namespace {

using namespace zel::probes;

struct IdCase {
  std::vector<std::string> ids;
  const char* text;
};

class DraxelText : public ::testing::TestWithParam<IdCase> {};

TEST_P(DraxelText, CountsByRevisionRange) { EXPECT_EQ(DraxelCountText(GetParam().ids), GetParam().text); }

// Case does not matter, and duplicate ids count twice. Revisions are read as hex, with 013F the
// inclusive top of type 72. A wrong product, a revision outside both ranges or a cut-off revision
// counts nowhere.
INSTANTIATE_TEST_SUITE_P(
    Cases, DraxelText,
    ::testing::Values(IdCase{{}, ""}, IdCase{{"USB\\VID_8829&PID_8001&REV_0135"}, "72,1"},
                      IdCase{{"usb\\vid_8829&pid_8001&rev_0142"}, "73,1"},
                      IdCase{{"USB\\VID_8829&PID_8001&REV_0121", "USB\\VID_8829&PID_8001&REV_0121",
                              "USB\\VID_8829&PID_8001&REV_0140"},
                             "72,2:73,1"},
                      IdCase{{"USB\\VID_8829&PID_8001&REV_0150", "USB\\VID_8829&PID_8002&REV_0121",
                              "USB\\VID_8829&PID_8001&REV_0119", "USB\\VID_8829&PID_8001&REV_01"},
                             ""},
                      IdCase{{"USB\\VID_8829&PID_8001&REV_012F", "USB\\VID_8829&PID_8001&REV_013F"}, "72,2"}));

class FennorText : public ::testing::TestWithParam<IdCase> {};

TEST_P(FennorText, StoresUpToTwelveTokensAndCountsByProduct) {
  FennorTokenTable table;
  for (const std::string& path : GetParam().ids) table.Offer(path);
  EXPECT_EQ(FennorCountText(table.Paths()), GetParam().text);
}

std::string CdromPath(const std::string& product, int instance) {
  return "\\\\?\\usbstor#cdrom&ven_xlj&prod_" + product + "&rev_1.00#7&" + std::to_string(instance) +
         "#{53f56308-b6bf-11d0-94f2-00a0c91efb8b}";
}

std::vector<std::string> Drives(const std::string& product, int count) {
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) paths.push_back(CdromPath(product, i));
  return paths;
}

// Fourteen 800 drives give "82,12" because the table stores twelve. Product 802 passes the filter
// but matches no product, and another vendor is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, FennorText,
    ::testing::Values(IdCase{Drives("surf801", 1), "83,1"},
                      IdCase{{CdromPath("SURF800", 0), CdromPath("surf801", 1), CdromPath("Surf801", 2)}, "82,1:83,2"},
                      IdCase{Drives("surf802", 1), ""}, IdCase{Drives("surf800", 14), "82,12"},
                      IdCase{{"\\\\?\\usbstor#cdrom&ven_other&prod_surf800&rev_1.00#7&1"}, ""}));

TEST(FennorFilter, ReadsBackslashesAsHashesAndIgnoresCase) {
  EXPECT_TRUE(IsFennorToken("USBSTOR\\CDROM&VEN_XLJ&PROD_SURF800\\7&1"));
  // Product 809 is a token because the filter mark ends before the last product digit.
  EXPECT_TRUE(IsFennorToken("\\\\?\\usbstor#cdrom&ven_xlj&prod_surf809#1"));
  EXPECT_FALSE(IsFennorToken("\\\\?\\usbstor#disk&ven_xlj&prod_surf800#1"));
  EXPECT_EQ(FennorFilterCopy("a\\b"), "A#B");
}

// The mark is 34 characters long. With 225 x's it lies wholly within 259 characters, with 227 x's
// its last two are cut, and an over-long token is stored cut to 259.
TEST(FennorFilter, LooksAtTheFirst259CharactersOnly) {
  std::string mark = "usbstor#cdrom&ven_xlj&prod_surf800";
  EXPECT_TRUE(IsFennorToken(std::string(259 - mark.size(), 'x') + mark));
  EXPECT_FALSE(IsFennorToken(std::string(261 - mark.size(), 'x') + mark));  // "...surf8" is left
  FennorTokenTable table;
  table.Offer(mark + std::string(400, 'y'));
  ASSERT_EQ(table.Paths().size(), 1u);
  EXPECT_EQ(table.Paths()[0].size(), 259u);
}

}  // namespace

namespace {

using zel::probes::DraxelProbe;
using zel::probes::FennorAnswer;
using zel::probes::FennorProbe;

// An empty list rebuilds the same buffer to empty rather than returning the separate empty text.
TEST(DraxelProbe, AnswersTheResultBufferRebuiltOnEveryCall) {
  DraxelProbe probe;
  const char* found = probe.Answer(std::vector<std::string>{"USB\\VID_8829&PID_8001&REV_0135"});
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found, "72,1");
  const char* none = probe.Answer(std::vector<std::string>{});
  EXPECT_EQ(none, found);
  EXPECT_STREQ(none, "");
}

// Unlike the Fennor probe, a failed enumeration here answers an empty text rather than null.
TEST(DraxelProbe, AnswersASeparateEmptyTextWhenEnumerationCannotStart) {
  DraxelProbe probe;
  const char* found = probe.Answer(std::vector<std::string>{"USB\\VID_8829&PID_8001&REV_0142"});
  const char* failed = probe.Answer(std::nullopt);
  ASSERT_NE(failed, nullptr);
  EXPECT_NE(failed, found);
  EXPECT_STREQ(failed, "");
  EXPECT_STREQ(found, "73,1");  // the result buffer is left as it was
}

// The path has no revision part; only the vendor and product marks matter to the filter and the
// count.
std::string Surf(const char* product) { return std::string("\\\\?\\usbstor#cdrom&ven_xlj&prod_") + product + "#1"; }

TEST(FennorProbe, AnswersNullAndLastErrorOneWhenEnumerationCannotStart) {
  FennorProbe probe;
  FennorAnswer answer = probe.Answer(std::nullopt);
  EXPECT_EQ(answer.text, nullptr);
  EXPECT_EQ(answer.lastError, 1u);
}

TEST(FennorProbe, AnswersASeparateEmptyTextWhenNoTokenIsStored) {
  FennorProbe probe;
  FennorAnswer found = probe.Answer(std::vector<std::string>{Surf("surf800")});
  // This path is no token, so the table stays empty and the separate empty text comes back.
  FennorAnswer none = probe.Answer(std::vector<std::string>{"\\\\?\\ide#cdromqemu#1"});
  ASSERT_NE(none.text, nullptr);
  EXPECT_NE(none.text, found.text);
  EXPECT_STREQ(none.text, "");
  EXPECT_EQ(none.lastError, 0u);
  EXPECT_STREQ(found.text, "");  // the result buffer is cleared on every call
}

// Product 802 is stored as a token yet counts nowhere, so the answer is the cleared result buffer,
// not the separate empty text.
TEST(FennorProbe, AnswersTheEmptyResultBufferForAnotherSurfProduct) {
  FennorProbe probe;
  FennorAnswer counted = probe.Answer(std::vector<std::string>{Surf("surf801")});
  ASSERT_NE(counted.text, nullptr);
  EXPECT_STREQ(counted.text, "83,1");
  FennorAnswer other = probe.Answer(std::vector<std::string>{Surf("surf802")});
  EXPECT_EQ(other.text, counted.text);
  EXPECT_STREQ(other.text, "");
  EXPECT_EQ(other.lastError, 0u);
}

}  // namespace
