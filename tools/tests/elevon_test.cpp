#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "testing/win32/process_runner.h"

namespace {

using zel_testing::Quoted;
using zel_testing::RunProcess;
using zel_testing::ThisProgramDirectory;

// A copy of the marker program in a folder whose path has spaces.
class ElevonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = ThisProgramDirectory() + "elevon target\\";
    CreateDirectoryA(folder_.c_str(), nullptr);
    marker_ = folder_ + "marker copy.exe";
    ASSERT_TRUE(CopyFileA((ThisProgramDirectory() + "marker.exe").c_str(), marker_.c_str(), FALSE));
    DeleteFileA(Proof().c_str());
  }

  std::string Proof() const { return marker_ + ".ran"; }
  std::string Elevon() const { return Quoted(ThisProgramDirectory() + "Elevon.exe"); }

  std::string folder_;
  std::string marker_;
};

TEST_F(ElevonTest, StartsAQuotedProgramPathWithSpaces) {
  zel_testing::ProcessResult result = RunProcess(Elevon() + " " + Quoted(marker_));
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.exitCode, 0u);
  EXPECT_TRUE(zel_testing::WaitForFile(Proof(), 20000));
}

TEST_F(ElevonTest, StartsNothingUnlessGivenExactlyOneProgram) {
  for (const std::string& line : {Elevon(), Elevon() + " " + Quoted(marker_) + " " + Quoted(marker_),
                                  Elevon() + " \"   \""}) {
    zel_testing::ProcessResult result = RunProcess(line);
    ASSERT_TRUE(result.finished) << line;
    EXPECT_EQ(result.exitCode, 0u) << line;
  }
  // Elevon does not wait for what it starts: give a wrongly started marker
  // time to leave its proof.
  EXPECT_FALSE(zel_testing::WaitForFile(Proof(), 2000));
}

}  // namespace
