// The envelope members and the line printer through the COM surface.
// Wine has no PRN device, so what reaches the printer is shown by the
// rules tests; here the member's file handling and numbers.
#include <windows.h>

#include <gtest/gtest.h>

#include "controls/raprint/tests/sarvex_test_support.h"

namespace {

using namespace sarvex_testing;

// Registers the control once per suite inside COM, then gives each test a fresh control and a
// fresh box recorder.
class Envelopes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CoInitialize(nullptr);
    ASSERT_TRUE(Regsvr32(false));
  }
  static void TearDownTestSuite() { CoUninitialize(); }
  void SetUp() override {
    control_ = NewControl();
    ASSERT_TRUE(control_);
  }
  // The control is released here, before CoUninitialize runs in TearDownTestSuite.
  void TearDown() override { control_.Reset(); }

  zel::ComPtr<Ictl4RA> control_;
  MessageBoxCloser boxes_;
  // A present one-character field for every argument whose content does not matter.
  Bstr field_{L"F"};
};

TEST_F(Envelopes, AMissingEnvelopeTextIsAWarning) {
  // In these tests -13 is the errorNo the control sets whenever required input is missing.
  EXPECT_EQ(control_->put_EnvelopDataIN(nullptr), S_FALSE);
  EXPECT_EQ(ErrorNo(control_.Get()), -13);
  const std::vector<SeenBox> seen = boxes_.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].title, BoxBytes("警告"));
  EXPECT_EQ(seen[0].text, BoxBytes("输入内容为空!"));
}

TEST_F(Envelopes, FormsCheckTheirFieldsAndThePin) {
  // A null field in the VOZE form still succeeds. The VEVI2 form with a null field fails quietly,
  // and the ICBC form with every field present fails with one box, because no random PIN was made
  // first.
  EXPECT_EQ(control_->makeVOZEEnvelop(field_.Get(), nullptr, field_.Get()), S_OK);
  EXPECT_EQ(ErrorNo(control_.Get()), 0);
  EXPECT_EQ(control_->makeVEVI2NumEnvelop(field_.Get(), field_.Get(), field_.Get(), nullptr, field_.Get(),
                                          field_.Get()),
            S_FALSE);
  EXPECT_EQ(ErrorNo(control_.Get()), -13);
  EXPECT_TRUE(boxes_.Seen().empty());
  EXPECT_EQ(control_->makeICBCICEnvelop(field_.Get(), field_.Get(), field_.Get(), field_.Get(), field_.Get()),
            S_FALSE);
  const std::vector<SeenBox> seen = boxes_.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, BoxBytes("没有随机密码"));
}

// The control writes tmpEnvelop.dat in the current directory. The file must be gone after each
// print, and the second print still succeeds, so the envelope text is kept after printing.
TEST_F(Envelopes, TheLinePrinterFileIsRemovedAfterEachCopy) {
  char folder[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, folder);
  const std::string file = std::string(folder) + "\\tmpEnvelop.dat";
  // Printing before any envelope has been made is refused with -13.
  EXPECT_EQ(control_->printEnvelopToLP(), S_FALSE);
  EXPECT_EQ(ErrorNo(control_.Get()), -13);
  EXPECT_EQ(control_->makeVEVI2NumEnvelop(field_.Get(), field_.Get(), field_.Get(), field_.Get(), field_.Get(),
                                          field_.Get()),
            S_OK);
  for (int copy = 0; copy < 2; ++copy) {
    EXPECT_EQ(control_->printEnvelopToLP(), S_OK);
    EXPECT_EQ(ErrorNo(control_.Get()), 0);
    EXPECT_EQ(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
  }
  EXPECT_TRUE(boxes_.Seen().empty());
}

}  // namespace
