#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/list_signer/list_signer.h"
#include "tools/pendrel/core/list_builder.h"
#include "tools/pendrel/core/pendrel_commands.h"
#include "tools/pendrel/core/tests/scratch_folder.h"
#include "tools/pendrel/tests/run_program.h"

namespace {

using pendrel_testing::ProgramRun;
using pendrel_testing::RunPendrel;
using pendrel_testing::ScratchFolder;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class PendrelProgram : public ::testing::Test {
 protected:
  ScratchFolder dir;
};

TEST_F(PendrelProgram, PublishesARelease) {
  dir.Write("release/Velune.exe", "program");
  dir.Write("release/lua/CustomLuaFile.lua", "print('hello')");
  ASSERT_EQ(RunPendrel({"keygen", dir / "bank.pem", dir / "bank_public.pem"}).exitCode, pendrel::kExitDone);
  const ProgramRun build = RunPendrel({"build", dir / "release", dir / "list.xml", "--version", "1.0.10.2"});
  ASSERT_EQ(build.exitCode, pendrel::kExitDone) << build.output;
  EXPECT_TRUE(Contains(build.output, "listed 2 files")) << build.output;
  const ProgramRun sign = RunPendrel({"sign", dir / "bank.pem", dir / "list.xml", dir / "release/Digest.xml"});
  ASSERT_EQ(sign.exitCode, pendrel::kExitDone) << sign.output;
  const ProgramRun verify = RunPendrel({"verify", dir / "bank_public.pem", dir / "release/Digest.xml", dir / "release"});
  EXPECT_EQ(verify.exitCode, pendrel::kExitDone) << verify.output;
  EXPECT_TRUE(Contains(verify.output, "signature: valid\nVersion: 1.0.10.2\nentries: 2\n")) << verify.output;
}

TEST_F(PendrelProgram, RejectsATamperedList) {
  ASSERT_EQ(RunPendrel({"keygen", dir / "bank.pem", dir / "bank_public.pem"}).exitCode, pendrel::kExitDone);
  dir.Write("list.xml", pendrel::ListXml({pendrel::ListFile{"", "Velune.exe", "11"}}));
  ASSERT_EQ(RunPendrel({"sign", dir / "bank.pem", dir / "list.xml", dir / "signed.xml"}).exitCode, 0);
  std::string bytes = dir.Read("signed.xml");
  bytes[bytes.find("\"11\"") + 1] = '2';
  dir.Write("signed.xml", bytes);
  const ProgramRun verify = RunPendrel({"verify", dir / "bank_public.pem", dir / "signed.xml"});
  EXPECT_EQ(verify.exitCode, pendrel::kExitRejected);
  EXPECT_TRUE(Contains(verify.output, "rejected: the signature does not verify")) << verify.output;
}

// The tests' key pair is one the tool signs with and verifies against.
TEST_F(PendrelProgram, SignsWithTheTestsKeyPair) {
  dir.Write("test_key.pem", zel_list_signer::TestListPrivateKeyPem());
  dir.Write("test_key_public.pem", zel_list_signer::TestListPublicKeyPem());
  dir.Write("list.xml", pendrel::ListXml({pendrel::ListFile{"", "Velune.exe", "11"}}));
  ASSERT_EQ(RunPendrel({"sign", dir / "test_key.pem", dir / "list.xml", dir / "signed.xml"}).exitCode, 0);
  const ProgramRun verify = RunPendrel({"verify", dir / "test_key_public.pem", dir / "signed.xml"});
  EXPECT_EQ(verify.exitCode, pendrel::kExitDone) << verify.output;
}

struct ExitCase {
  std::vector<std::string> arguments;
  int exitCode;
  std::string output;
};

class PendrelExitCodes : public ::testing::TestWithParam<ExitCase> {};

TEST_P(PendrelExitCodes, TellWhatWentWrong) {
  const ProgramRun run = RunPendrel(GetParam().arguments);
  EXPECT_EQ(run.exitCode, GetParam().exitCode);
  EXPECT_TRUE(Contains(run.output, GetParam().output)) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Cases, PendrelExitCodes,
                         ::testing::Values(ExitCase{{}, pendrel::kExitUsage, "Usage:"},
                                           ExitCase{{"help"}, pendrel::kExitDone, "Pendrel keygen"},
                                           ExitCase{{"sign", "none.pem", "none.xml", "out.xml"},
                                                    pendrel::kExitFailed, "error: cannot read none.pem"}));

}  // namespace
