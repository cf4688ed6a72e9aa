#include "tools/pendrel/core/pendrel_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tools/pendrel/core/list_builder.h"
#include "tools/pendrel/core/tests/scratch_folder.h"

namespace {

using pendrel_testing::ScratchFolder;

struct CommandRun {
  int exitCode;
  std::string out;
  std::string err;
};

CommandRun Pendrel(const std::vector<std::string>& arguments) {
  std::ostringstream out, err;
  const int exitCode = pendrel::RunCommand(arguments, out, err);
  return CommandRun{exitCode, out.str(), err.str()};
}

struct UsageCase {
  std::vector<std::string> arguments;
  int exitCode;
  std::string message;  // a part of what is written to the error stream
};

class Usage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(Usage, IsAnsweredWithAClearExitCode) {
  const CommandRun run = Pendrel(GetParam().arguments);
  EXPECT_EQ(run.exitCode, GetParam().exitCode);
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Usage,
    ::testing::Values(UsageCase{{}, pendrel::kExitUsage, "Usage:"},
                      UsageCase{{"publish"}, pendrel::kExitUsage, "unknown command publish"},
                      UsageCase{{"build", "folder"}, pendrel::kExitUsage, "Usage:"},
                      UsageCase{{"build", "folder", "out.xml", "--version"}, pendrel::kExitUsage, "Usage:"},
                      UsageCase{{"build", "folder", "out.xml", "--version", "1.0.10"}, pendrel::kExitUsage,
                                "four dot-separated numbers"},
                      UsageCase{{"sign", "key.pem", "list.xml"}, pendrel::kExitUsage, "Usage:"},
                      UsageCase{{"verify", "key.pem"}, pendrel::kExitUsage, "Usage:"},
                      UsageCase{{"keygen", "private.pem"}, pendrel::kExitUsage, "Usage:"},
                      UsageCase{{"verify", "no-such-key.pem", "no-such-list.xml"}, pendrel::kExitFailed,
                                "cannot read no-such-key.pem"},
                      UsageCase{{"build", "no-such-folder", "out.xml"}, pendrel::kExitFailed,
                                "not a folder: no-such-folder"}));

TEST(Help, GoesToTheOutputStream) {
  const CommandRun run = Pendrel({"help"});
  EXPECT_EQ(run.exitCode, pendrel::kExitDone);
  EXPECT_EQ(run.out, pendrel::kUsage);
}

class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Pendrel({"keygen", dir / "private.pem", dir / "public.pem"}).exitCode, pendrel::kExitDone);
  }
  ScratchFolder dir;
};

TEST_F(Commands, KeygenNeverOverwritesAKey) {
  const std::string before = dir.Read("private.pem");
  const CommandRun run = Pendrel({"keygen", dir / "private.pem", dir / "other.pem"});
  EXPECT_EQ(run.exitCode, pendrel::kExitFailed);
  EXPECT_NE(run.err.find("will not overwrite"), std::string::npos) << run.err;
  EXPECT_EQ(dir.Read("private.pem"), before);
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "other.pem"));
}

TEST_F(Commands, SignWritesNothingForAListTheServiceWouldRefuse) {
  dir.Write("list.xml", pendrel::ListXml({pendrel::ListFile{"..", "Velune.exe", "11"}}));
  const CommandRun run = Pendrel({"sign", dir / "private.pem", dir / "list.xml", dir / "signed.xml"});
  EXPECT_EQ(run.exitCode, pendrel::kExitRejected);
  EXPECT_NE(run.err.find("rejected: ..\\Velune.exe"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "signed.xml"));
}

TEST_F(Commands, SignRefusesTheWrongHalfOfTheKey) {
  dir.Write("list.xml", pendrel::ListXml({}));
  const CommandRun run = Pendrel({"sign", dir / "public.pem", dir / "list.xml", dir / "signed.xml"});
  EXPECT_EQ(run.exitCode, pendrel::kExitFailed);
  EXPECT_NE(run.err.find("no RSA private key"), std::string::npos) << run.err;
}

TEST_F(Commands, BuildSignVerifyAgainstTheFolder) {
  dir.Write("release/Velune.exe", "abc");
  dir.Write("release/lua/main.lua", "print");
  ASSERT_EQ(Pendrel({"build", dir / "release", dir / "list.xml", "--version", "1.0.10.2"}).exitCode, 0);
  ASSERT_EQ(Pendrel({"sign", dir / "private.pem", dir / "list.xml", dir / "release/Digest.xml"}).exitCode, 0);
  const CommandRun good = Pendrel({"verify", dir / "public.pem", dir / "release/Digest.xml", dir / "release"});
  EXPECT_EQ(good.exitCode, pendrel::kExitDone) << good.err;
  EXPECT_EQ(good.out, "signature: valid\nVersion: 1.0.10.2\nentries: 2\n");
  dir.Write("release/lua/main.lua", "print!");
  const CommandRun changed = Pendrel({"verify", dir / "public.pem", dir / "release/Digest.xml", dir / "release"});
  EXPECT_EQ(changed.exitCode, pendrel::kExitRejected);
  EXPECT_EQ(changed.err, "rejected: lua\\main.lua: Size 5, the file has 6\n"
                         "rejected: lua\\main.lua: SHA256 differs from the file's\n");
}

}  // namespace
