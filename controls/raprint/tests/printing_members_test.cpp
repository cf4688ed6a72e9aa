// The printing members over a recording platform: the job, the paper
// size, encrypted messages, the envelope members and the line printer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "controls/raprint/envelope_forms.h"
#include "controls/raprint/error_numbers.h"
#include "controls/raprint/gbk_texts.h"
#include "controls/raprint/message_key.h"
#include "controls/raprint/ra_control.h"
#include "controls/raprint/tests/fake_platform.h"
#include "controls/raprint/tests/fake_vendor.h"
#include "testing/cea_crypt/cea_cipher.h"

namespace {

using namespace zel::raprint;
using namespace raprint_testing;

class PrintingMembers : public ::testing::Test {
 protected:
  // Builds the message list a single box leaves on the platform. Title and icon default to the
  // error kind, so warning tests pass both.
  std::vector<ShownMessage> Box(const std::string& text, const char* title = kTitleError,
                                MessageIcon icon = MessageIcon::kError) {
    return {{text, title, icon}};
  }
  // A current random PIN as a successful initCard leaves it.
  void SetRandomPin() {
    // One vendor subkey with ZELMID 1, matching the card type InitCard gets below, and a hard path
    // whose library is the recording vendor. ASSERT_TRUE inside this void helper ends only the
    // helper, so a caller keeps running after a failure.
    ResetVendors();
    platform_.subkeys = {{"V", true, {{"ZELMID", Dword(1)}, {"ZELHardCtrlPath", Text("hard.dll")}}}};
    platform_.libraries["hard.dll"] = VendorExports(0);
    ASSERT_TRUE(control_.InitCard(std::string("12345678"), 1));
  }

  FakePlatform platform_;
  // Each test's control works on platform_, so what it prints, shows or sends is read back from
  // the platform's lists. Base64 decoding and decryption come from the two cea_standin functions.
  RaControl control_{platform_, {&cea_standin::Base64Decode, &cea_standin::Crypt}};
};

// With no document name set, StartPrint stops before opening a job: it shows a warning box, sets
// kNoDocumentName and leaves platform_.jobs empty.
TEST_F(PrintingMembers, StartPrintWithoutDocumentNameWarnsAndOpensNoJob) {
  EXPECT_FALSE(control_.StartPrint());
  EXPECT_EQ(control_.ErrorNo(), kNoDocumentName);
  EXPECT_EQ(platform_.messages, Box(kMsgNoDocumentName, kTitleWarning));
  EXPECT_TRUE(platform_.jobs.empty());
}

TEST_F(PrintingMembers, AMissingDocumentNameRemovesTheOneSetBefore) {
  control_.SetDocName(std::string("job"));
  // Passing no name clears the stored one and counts as success with 0, so the next StartPrint
  // fails as if no name had ever been set.
  EXPECT_TRUE(control_.SetDocName(std::nullopt));
  EXPECT_EQ(control_.ErrorNo(), 0);
  EXPECT_FALSE(control_.StartPrint());
  EXPECT_EQ(control_.ErrorNo(), kNoDocumentName);
}

// One row holds the outcome the platform reports for the job's start, the number ErrorNo must
// give, and the box text, which is empty when no box is expected.
struct StartCase {
  PrintStart start;
  int32_t error;
  std::string message;
};

class StartFailures : public PrintingMembers, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartFailures, MapToTheirNumbers) {
  control_.SetDocName(std::string("job"));
  platform_.printStart = GetParam().start;
  EXPECT_FALSE(control_.StartPrint());
  EXPECT_EQ(control_.ErrorNo(), GetParam().error);
  // An empty message means the failure is silent: kNoDeviceContext gives -1 like
  // kNoDeviceContextReported but shows nothing.
  EXPECT_EQ(platform_.messages, GetParam().message.empty() ? std::vector<ShownMessage>{} : Box(GetParam().message));
}

// Each failure stage has its own number: -1 for the device context, -2 for the abort procedure, -3
// for the document start.
INSTANTIATE_TEST_SUITE_P(Table, StartFailures,
                         ::testing::Values(StartCase{PrintStart::kNoDeviceContextReported, -1, kMsgNoPrinterHandle},
                                           StartCase{PrintStart::kNoDeviceContext, -1, ""},
                                           StartCase{PrintStart::kAbortProcFailed, -2, kMsgSetAbortProcFailed},
                                           StartCase{PrintStart::kStartDocFailed, -3, kMsgStartDocFailed}));

// StartPrint, PrintMsg and EndPrint succeed here without writing the error number. So the -13 left
// by the second PrintRandomPin, which fails for want of a PIN, is still read after EndPrint,
// although SetDocName had reset the number to 0 before it.
TEST_F(PrintingMembers, AJobLeavesTheErrorNumberOfTheMemberBefore) {
  control_.PrintRandomPin(0, 0);  // -13
  control_.SetDocName(std::string("PIN mailer"));
  EXPECT_EQ(control_.ErrorNo(), 0);
  control_.PrintRandomPin(0, 0);
  EXPECT_TRUE(control_.StartPrint());
  EXPECT_TRUE(control_.PrintMsg(100, 200, std::string("Hello")));
  // A missing text still returns true but draws nothing, which is why only one drawing is
  // recorded.
  EXPECT_TRUE(control_.PrintMsg(1, 2, std::nullopt));
  EXPECT_TRUE(control_.EndPrint());
  EXPECT_EQ(control_.ErrorNo(), kNothingToOutput);
  EXPECT_EQ(platform_.jobs, std::vector<std::string>{"PIN mailer"});
  EXPECT_EQ(platform_.drawings, (std::vector<Drawing>{{100, 200, "Hello"}}));
  EXPECT_EQ(platform_.endedJobs, 1);
}

// Without a PIN the member fails with an error box. Once SetRandomPin has run, the same call draws
// the PIN text at the given position and sets the number to 0.
TEST_F(PrintingMembers, PrintRandomPinDrawsTheCurrentPin) {
  EXPECT_FALSE(control_.PrintRandomPin(5, 6));
  EXPECT_EQ(control_.ErrorNo(), kNothingToOutput);
  EXPECT_EQ(platform_.messages, Box(kMsgNothingToPrint));
  SetRandomPin();
  // The PIN is kept after being printed, so a second call draws it again.
  control_.PrintRandomPin(1, 1);
  EXPECT_TRUE(control_.PrintRandomPin(5, 6));
  EXPECT_EQ(control_.ErrorNo(), 0);
  EXPECT_EQ(platform_.drawings.back(), (Drawing{5, 6, "0012ABCD"}));
}

TEST_F(PrintingMembers, PrintEncryptedMsgDrawsTitleAndPlaintext) {
  // The text is encrypted with the same kMessageKey the control decrypts with, so the drawing is
  // the title, a colon and a space, then the plaintext.
  const std::string encrypted = cea_standin::EncryptMessage("PIN 4711", kMessageKey);
  EXPECT_TRUE(control_.PrintEncryptedMsg(10, 20, std::string("Code"), encrypted));
  EXPECT_EQ(platform_.drawings, (std::vector<Drawing>{{10, 20, "Code: PIN 4711"}}));
  EXPECT_EQ(control_.ErrorNo(), 0);
}

class UndecryptableMessages : public PrintingMembers, public ::testing::WithParamInterface<Arg> {};

TEST_P(UndecryptableMessages, FailWithNothingDrawn) {
  // Each undecryptable text fails with kDecryptFailed and an error box before anything is drawn.
  EXPECT_FALSE(control_.PrintEncryptedMsg(10, 20, std::string("Code"), GetParam()));
  EXPECT_EQ(control_.ErrorNo(), kDecryptFailed);
  EXPECT_EQ(platform_.messages, Box(kMsgDecryptFailed));
  EXPECT_TRUE(platform_.drawings.empty());
}

// The rows are a text outside base64, an empty one, a short one and a missing one.
INSTANTIATE_TEST_SUITE_P(Texts, UndecryptableMessages,
                         ::testing::Values(Arg("not base64!"), Arg(""), Arg("abc"), Arg(std::nullopt)));

TEST_F(PrintingMembers, AFailingDecryptorIsADecryptionError) {
  // The decryptor here returns 3. Since the argument is valid base64, the kDecryptFailed comes
  // from that result alone.
  RaControl control(platform_, {&cea_standin::Base64Decode,
                                [](const unsigned char*, unsigned char*, int, const char*, int) { return 3; }});
  EXPECT_FALSE(control.PrintEncryptedMsg(1, 1, std::string("T"), std::string("QUJD")));
  EXPECT_EQ(control.ErrorNo(), kDecryptFailed);
}

// One row for SetPageSize holds what the platform reports, the expected return, the expected
// number (99 for unchanged) and the box text, which is empty for none.
struct PaperCase {
  PaperSizeResult result;
  bool succeeds;
  int32_t error;  // 99: unchanged
  std::string message;
};

class PaperSizes : public PrintingMembers, public ::testing::WithParamInterface<PaperCase> {};

TEST_P(PaperSizes, MapToTheirNumbers) {
  control_.PrintRandomPin(0, 0);  // leaves -13 to see "unchanged"
  platform_.messages.clear();
  platform_.paperSize = GetParam().result;
  EXPECT_EQ(control_.SetPageSize(2970, 2100), GetParam().succeeds);
  // 99 turns into kNothingToOutput, the number the PrintRandomPin above left, so those rows check
  // that the member wrote no number.
  EXPECT_EQ(control_.ErrorNo(), GetParam().error == 99 ? kNothingToOutput : GetParam().error);
  EXPECT_EQ(platform_.messages, GetParam().message.empty() ? std::vector<ShownMessage>{} : Box(GetParam().message));
  // Every row, failing ones included, records exactly one request with the size as passed, 2970 by
  // 2100.
  EXPECT_EQ(platform_.paperSizes, (std::vector<std::pair<int, int>>{{2970, 2100}}));
}

// kPrinterInfoUnavailable is the only failure that leaves the number unchanged and shows no box.
// kDocumentPropertiesFailed and kSetPrinterFailed share -8 but show different texts.
INSTANTIATE_TEST_SUITE_P(
    Table, PaperSizes,
    ::testing::Values(PaperCase{PaperSizeResult::kOk, true, 99, ""},
                      PaperCase{PaperSizeResult::kOpenPrinterFailed, false, -6, kMsgOpenPrinterFailed},
                      PaperCase{PaperSizeResult::kPrinterInfoUnavailable, false, 99, ""},
                      PaperCase{PaperSizeResult::kFieldsUnsupported, false, -7, kMsgPaperSizeNotAllowed},
                      PaperCase{PaperSizeResult::kDocumentPropertiesFailed, false, -8, kMsgDocumentPropertiesFailed},
                      PaperCase{PaperSizeResult::kSetPrinterFailed, false, -8, kMsgSetPrinterFailed}));

// Missing envelope data fails with kNothingToOutput and a box with the warning icon, unlike the
// error boxes elsewhere. A given text is stored as is and read back through EnvelopeText.
TEST_F(PrintingMembers, EnvelopeDataMissingIsAWarning) {
  EXPECT_FALSE(control_.SetEnvelopeData(std::nullopt));
  EXPECT_EQ(control_.ErrorNo(), kNothingToOutput);
  EXPECT_EQ(platform_.messages, Box(kMsgEmptyValue, kTitleWarning, MessageIcon::kWarning));
  EXPECT_TRUE(control_.SetEnvelopeData(std::string("text")));
  EXPECT_EQ(control_.EnvelopeText(), "text");
}

TEST_F(PrintingMembers, VozeWithAMissingFieldKeepsTheTextAndSucceeds) {
  control_.SetEnvelopeData(std::string("before"));
  // This sets -13 first, so the 0 read after the missing-field call shows that member writing 0
  // itself.
  control_.PrintRandomPin(0, 0);
  // With a missing field the member still returns true and leaves the text set before unchanged.
  EXPECT_TRUE(control_.MakeVozeEnvelope(std::string("R"), std::nullopt, std::string("C")));
  EXPECT_EQ(control_.ErrorNo(), 0);
  EXPECT_EQ(control_.EnvelopeText(), "before");
  EXPECT_TRUE(control_.MakeVozeEnvelope(std::string("R"), std::string("A"), std::string("C")));
  // The complete call builds the same text as the free MakeVozeEnvelope function given the same
  // three fields and that date string.
  EXPECT_EQ(control_.EnvelopeText(), MakeVozeEnvelope("2009-06-29", "R", "A", "C"));
}

// A missing field fails with kNothingToOutput and no box. Success builds the text but writes no
// number, so the -13 of the failure is still there.
TEST_F(PrintingMembers, Vevi2NeedsEveryFieldAndLeavesTheNumberOnSuccess) {
  const std::string f = "F";
  EXPECT_FALSE(control_.MakeVevi2NumEnvelope(f, f, f, f, std::nullopt, f));
  EXPECT_EQ(control_.ErrorNo(), kNothingToOutput);
  EXPECT_TRUE(platform_.messages.empty());
  EXPECT_TRUE(control_.MakeVevi2NumEnvelope(f, f, f, f, f, f));
  EXPECT_EQ(control_.ErrorNo(), kNothingToOutput);
  EXPECT_EQ(control_.EnvelopeText(), MakeVevi2NumEnvelope({f, f, f, f, f, f}));
}

TEST_F(PrintingMembers, IcbcNeedsTheRandomPin) {
  const std::string f = "F";
  // Before any initCard there is no PIN, so the member fails with an error box.
  EXPECT_FALSE(control_.MakeIcbcIcEnvelope(f, f, f, f, f));
  EXPECT_EQ(control_.ErrorNo(), kNothingToOutput);
  EXPECT_EQ(platform_.messages, Box(kMsgNoRandomPin));
  SetRandomPin();
  // A missing field fails too, but without a second box, since the count stays at one.
  EXPECT_FALSE(control_.MakeIcbcIcEnvelope(f, std::nullopt, f, f, f));
  EXPECT_EQ(platform_.messages.size(), 1u);
  EXPECT_TRUE(control_.MakeIcbcIcEnvelope(f, f, f, f, f));
  // The text combines the five fields with the PIN that SetRandomPin left.
  EXPECT_EQ(control_.EnvelopeText(), MakeIcbcIcEnvelope({f, f, f, f, f}, "0012ABCD"));
  // A failed PIN member clears the PIN: no mailer for it.
  control_.InitCard(std::string("short"), 1);
  EXPECT_FALSE(control_.MakeIcbcIcEnvelope(f, f, f, f, f));
  // Only the last box is compared, the one this call added.
  EXPECT_EQ(platform_.messages.back(), Box(kMsgNoRandomPin)[0]);
}

// Runs each line-printer test in a fresh folder under the temp path, made the current directory,
// because the envelope file is created and checked under the relative name kEnvelopeFileName.
class LinePrinter : public PrintingMembers {
 protected:
  void SetUp() override {
    // The random seed and the test name keep the folder apart from other tests and runs.
    folder_ = std::filesystem::temp_directory_path() / ("raprint_lp_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    // The previous directory comes back first, so the folder is no longer current when it is
    // removed.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_, previous_;
};

TEST_F(LinePrinter, SendsTheTextWithCrLfTwiceAndRemovesTheFile) {
  // Leading empty lines are kept: each LF becomes CR LF, the first two included.
  control_.SetEnvelopeData(std::string("\n\nline one\nline two\n"));
  EXPECT_TRUE(control_.PrintEnvelopeToLinePrinter());
  // A second send works from the same stored text, so sending does not clear it.
  EXPECT_TRUE(control_.PrintEnvelopeToLinePrinter());
  EXPECT_EQ(platform_.linePrinterFiles,
            (std::vector<std::string>(2, "\r\n\r\nline one\r\nline two\r\n")));
  // The temporary file is gone after the sends.
  EXPECT_FALSE(std::filesystem::exists(kEnvelopeFileName));
  EXPECT_EQ(control_.ErrorNo(), 0);
}

TEST_F(LinePrinter, NothingToSendIsMinus13WithoutMessage) {
  // With no envelope text nothing is sent and no box is shown; only the number tells of the
  // failure.
  EXPECT_FALSE(control_.PrintEnvelopeToLinePrinter());
  EXPECT_EQ(control_.ErrorNo(), kNothingToOutput);
  EXPECT_TRUE(platform_.messages.empty());
  EXPECT_TRUE(platform_.linePrinterFiles.empty());
}

TEST_F(LinePrinter, AnUncreatableFileIsMinus14) {
  std::filesystem::create_directory(kEnvelopeFileName);  // a folder in the file's place
  control_.SetEnvelopeData(std::string("x"));
  // The control cannot create its file where the folder stands, so it fails with
  // kTemporaryFileFailed before anything reaches the printer.
  EXPECT_FALSE(control_.PrintEnvelopeToLinePrinter());
  EXPECT_EQ(control_.ErrorNo(), kTemporaryFileFailed);
  EXPECT_TRUE(platform_.linePrinterFiles.empty());
}

}  // namespace
