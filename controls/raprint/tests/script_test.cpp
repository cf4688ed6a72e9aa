// A real script client: cscript with JScript creating "Sarvex.ctl4RA".
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/raprint/tests/sarvex_test_support.h"
#include "testing/com_test_support/com_test_support.h"
#include "testing/win32/process_runner.h"

namespace {

using namespace sarvex_testing;

// Runs errors_script.js under cscript against one vendor whose two paths are card_vendor_a.dll,
// with no edition and answers of media id A1 and a list count of 2. Each output line names a step
// and the result the script read.
TEST(ErrorsScript, ReadsVersionAndErrorNoAfterEachMember) {
  ASSERT_TRUE(Regsvr32(false));
  SetVendors({{"Vendor", 1, BinPath("card_vendor_a.dll"), BinPath("card_vendor_a.dll"), ""}});
  ClearAnswers("CARD_VENDOR_A");
  SetAnswer("CARD_VENDOR_A", "MEDIAID", "A1");
  SetAnswer("CARD_VENDOR_A", "LISTNUM", "2");
  // Created before the script runs, so each box the script raises is closed and recorded.
  MessageBoxCloser boxes;
  const zel_testing::ProcessResult result = zel_com_testing::RunCscript(BinPath("errors_script.js"));
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.exitCode, 0u) << result.output;
  EXPECT_EQ(zel_com_testing::NonEmptyLines(result.output),
            (std::vector<std::string>{"VERSION Version:1.0.0.9 Build:200906291330", "NEW 0", "START_WITHOUT_NAME -9",
                                      "DOCNAME 0", "SHORT_PIN -29", "MEDIA A1 0", "COUNT 2", "ALL A1 2", "CHECK 1",
                                      "NO_VENDOR -25"}));
  const std::vector<SeenBox> seen = boxes.Seen();
  // One box for each of the three failing members, in order. The third is checked by its text
  // only.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].title, BoxBytes("警告"));
  EXPECT_EQ(seen[0].text, BoxBytes("请先指定打印任务名！"));
  EXPECT_EQ(seen[1].title, BoxBytes("错误"));
  EXPECT_EQ(seen[1].text, BoxBytes("用户口令长度应该是8位！"));
  EXPECT_EQ(seen[2].text, BoxBytes("读取厂商动态库失败"));
  RemoveVendorKey();
}

}  // namespace
