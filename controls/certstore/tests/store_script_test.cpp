#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "controls/certstore/tests/pellum_test_support.h"
#include "testing/win32/process_runner.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

TEST(StoreScript, ListsAndExportsThroughJScript) {
  ASSERT_TRUE(pellum_testing::Regsvr32(false));
  pellum_testing::FillUserStore(L"My", {{"leaf_quorvix.der", L"Morvane Quorvix CSP For Pruvana v1.0"},
                                        {"leaf_nokey.der", nullptr}});
  const std::string script = zel_testing::ThisProgramDirectory() + "store_script.js";
  const zel_testing::ProcessResult result =
      zel_testing::RunProcess("cscript.exe //nologo " + zel_testing::Quoted(script), 60000);
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.exitCode, 0u);

  std::vector<std::string> lines = Lines(result.output);
  std::sort(lines.begin(), lines.end());
  const std::string expectedExport =
      "EXPORT " + pellum_testing::ReadTextFile(pellum_testing::TestCertificatePath("leaf_quorvix.b64"));
  EXPECT_EQ(lines, (std::vector<std::string>{"0,C=CN, O=Example, CN=Plain User", "1,C=CN, O=Example, CN=Token User",
                                             expectedExport}));
}

}  // namespace
