/*
 * Registers the module and fills the personal store with a token certificate and one with no
 * provider. It then runs store_script.js under cscript and expects exit code 0. The script's
 * output must be the two list entries plus an EXPORT line equal to the token certificate's stored
 * Base64 text.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/certstore/tests/pellum_test_support.h"
#include "testing/com_test_support/com_test_support.h"
#include "testing/win32/process_runner.h"

namespace {

TEST(StoreScript, ListsAndExportsThroughJScript) {
  ASSERT_TRUE(pellum_testing::Regsvr32(false));
  pellum_testing::FillUserStore(L"My", {{"leaf_quorvix.der", L"Morvane Quorvix CSP For Pruvana v1.0"},
                                        {"leaf_nokey.der", nullptr}});
  const zel_testing::ProcessResult result =
      zel_com_testing::RunCscript(zel_testing::ThisProgramDirectory() + "store_script.js");
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.exitCode, 0u);

  std::vector<std::string> lines = zel_com_testing::NonEmptyLines(result.output);
  // Lines are sorted because the store may list certificates in any order.
  std::sort(lines.begin(), lines.end());
  const std::string expectedExport =
      "EXPORT " + pellum_testing::ReadTextFile(pellum_testing::TestCertificatePath("leaf_quorvix.b64"));
  EXPECT_EQ(lines, (std::vector<std::string>{"0,C=CN, O=Example, CN=Plain User", "1,C=CN, O=Example, CN=Token User",
                                             expectedExport}));
}

}  // namespace
