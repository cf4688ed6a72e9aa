// Printing through the private CUPS printer of testing/pdf_printer: jobs
// become PDF files whose text the printer writes beside them.
#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/win/unique_handle.h"
#include "controls/raprint/message_key.h"
#include "controls/raprint/tests/sarvex_test_support.h"
#include "testing/cea_crypt/cea_cipher.h"
#include "testing/com_test_support/com_test_support.h"
#include "testing/win32/process_runner.h"

namespace {

using namespace sarvex_testing;

// The printer's output folder, from the Unix path CTest passes.
std::string OutputFolder() {
  // The variable holds a Unix path; it is prefixed with "Z:" and its slashes turned around, so
  // "/tmp/out" becomes "Z:\tmp\out\".
  char unixPath[MAX_PATH] = {};
  GetEnvironmentVariableA("RAPRINT_PDF_OUT", unixPath, MAX_PATH);
  std::string path = std::string("Z:") + unixPath;
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path + "\\";
}

// Full paths of the job text files in the output folder, in the order the search returns them; the
// list is empty when none exist.
std::vector<std::string> TextFiles() {
  std::vector<std::string> files;
  WIN32_FIND_DATAA entry;
  zel::UniqueFindHandle search(FindFirstFileA((OutputFolder() + "job-*.txt").c_str(), &entry));
  if (!search) return files;
  do {
    files.push_back(OutputFolder() + entry.cFileName);
  } while (FindNextFileA(search.Get(), &entry));
  return files;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The text of the next job the printer finishes.
std::string NextJobText(size_t jobsBefore) {
  for (int i = 0; i < 300; ++i) {
    std::vector<std::string> files = TextFiles();
    if (files.size() > jobsBefore) return ReadFile(files.back());
    Sleep(100);
  }
  return "<no job>";
}

class PdfPrinter : public ::testing::Test {
 protected:
  // Registers the control once for the whole suite.
  static void SetUpTestSuite() { ASSERT_TRUE(Regsvr32(false)); }
  void SetUp() override {
    char server[64] = {};
    // The printer is reached only through a private CUPS server, so without CUPS_SERVER the tests
    // are skipped.
    if (!GetEnvironmentVariableA("CUPS_SERVER", server, sizeof server)) GTEST_SKIP() << "no private CUPS server";
  }
};

TEST_F(PdfPrinter, AScriptPrintsAPinMailer) {
  const std::string callLog = BinPath("print_calls.log");
  // Removes an old log, so only this run's vendor calls are read.
  DeleteFileA(callLog.c_str());
  // One vendor of card type 4, the type passed to the script.
  SetVendors({{"Vendor", 4, BinPath("card_vendor_a.dll"), "", ""}});
  ClearAnswers("CARD_VENDOR_A");
  SetAnswer("CARD_VENDOR_A", "CALL_LOG", callLog);
  // The account text is encrypted with the control's message key and passed to the script along
  // with the card type.
  const std::string encrypted = cea_standin::EncryptMessage("6222 0200 1234", zel::raprint::kMessageKey);
  const size_t jobsBefore = TextFiles().size();
  MessageBoxCloser boxes;

  const zel_testing::ProcessResult result = zel_com_testing::RunCscript(BinPath("print_script.js"), encrypted + " 4");
  ASSERT_TRUE(result.finished);
  std::istringstream lines(result.output);
  std::string output, line;
  while (std::getline(lines, line)) output += line.substr(0, line.find('\r')) + "|";
  // The script's broken decryption gets -10, and the run ends on that number.
  EXPECT_EQ(output, "INIT 0|START 0|PIN 0|DECRYPTED 0|BROKEN -10|END -10|");

  const std::string text = NextJobText(jobsBefore);
  const std::string calls = ReadFile(callLog);
  std::smatch pin;
  // The random PIN is taken from the InitCard call in the vendor log, and the printed mailer must
  // show the same PIN.
  ASSERT_TRUE(std::regex_search(calls, pin, std::regex("InitCard\\(null,12345678,([0-9A-F]{8})\\)"))) << calls;
  EXPECT_NE(text.find("Dear customer, your new PIN"), std::string::npos) << text;
  EXPECT_NE(text.find(pin[1].str()), std::string::npos) << text;
  EXPECT_NE(text.find("Account: 6222 0200 1234"), std::string::npos) << text;
  EXPECT_EQ(text.find("Broken"), std::string::npos) << text;

  const std::vector<SeenBox> seen = boxes.Seen();
  ASSERT_EQ(seen.size(), 1u);
  // The only box is the decryption error.
  EXPECT_EQ(seen[0].text, BoxBytes("解密错误!"));
  RemoveVendorKey();
}

// The default printer's stored device mode, and a way to replace it.
class StoredDevMode {
 public:
  // Opens the default printer with full access; when that fails, printer_ stays null and IsOpen
  // reports it.
  StoredDevMode() {
    DWORD size = sizeof name_;
    GetDefaultPrinterA(name_, &size);
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    OpenPrinterA(name_, &printer_, &defaults);
  }
  ~StoredDevMode() {
    if (printer_) ClosePrinter(printer_);
  }
  // Sizes, then fills PRINTER_INFO_2 and copies the device mode with its driver-specific extra
  // bytes. Any failure, or a missing device mode, gives an empty vector.
  std::vector<BYTE> Read() {
    DWORD needed = 0;
    GetPrinterA(printer_, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (!needed || !GetPrinterA(printer_, 2, info.data(), needed, &needed)) return {};
    const DEVMODEA* devMode = reinterpret_cast<PRINTER_INFO_2A*>(info.data())->pDevMode;
    if (!devMode) return {};
    const BYTE* bytes = reinterpret_cast<const BYTE*>(devMode);
    return std::vector<BYTE>(bytes, bytes + devMode->dmSize + devMode->dmDriverExtra);
  }
  bool Write(std::vector<BYTE> devMode) {
    DWORD needed = 0;
    GetPrinterA(printer_, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (!needed || !GetPrinterA(printer_, 2, info.data(), needed, &needed)) return false;
    auto* printerInfo = reinterpret_cast<PRINTER_INFO_2A*>(info.data());
    printerInfo->pDevMode = reinterpret_cast<DEVMODEA*>(devMode.data());
    // A null security descriptor leaves the printer's security unchanged when the info is written
    // back.
    printerInfo->pSecurityDescriptor = nullptr;
    return SetPrinterA(printer_, 2, info.data(), 0);
  }
  bool IsOpen() const { return printer_ != nullptr; }

 private:
  char name_[256] = {};
  HANDLE printer_ = nullptr;
};

const DEVMODEA& AsDevMode(const std::vector<BYTE>& bytes) { return *reinterpret_cast<const DEVMODEA*>(bytes.data()); }

class PageSize : public PdfPrinter {
 protected:
  void SetUp() override {
    PdfPrinter::SetUp();
    // GTEST_SKIP in the base SetUp only returns from it, so this SetUp has to stop itself.
    if (IsSkipped()) return;
    CoInitialize(nullptr);
    control_ = NewControl();
    ASSERT_TRUE(control_);
    ASSERT_TRUE(stored_.IsOpen());
    // Kept so TearDown can restore the printer's defaults.
    original_ = stored_.Read();
    ASSERT_GE(original_.size(), sizeof(DEVMODEA));
  }
  void TearDown() override {
    if (!original_.empty()) stored_.Write(original_);
    control_.Reset();
    CoUninitialize();
  }

  StoredDevMode stored_;
  std::vector<BYTE> original_;
  zel::ComPtr<Ictl4RA> control_;
  MessageBoxCloser boxes_;
};

TEST_F(PageSize, IsStoredInThePrintersDefaults) {
  // 1500 becomes the paper length and 1000 the width.
  EXPECT_EQ(control_->setPageSize(1500, 1000), S_OK);
  EXPECT_EQ(ErrorNo(control_.Get()), 0);
  const std::vector<BYTE> after = stored_.Read();
  ASSERT_GE(after.size(), sizeof(DEVMODEA));
  EXPECT_EQ(AsDevMode(after).dmPaperLength, 1500);
  EXPECT_EQ(AsDevMode(after).dmPaperWidth, 1000);
  EXPECT_TRUE(boxes_.Seen().empty());
}

TEST_F(PageSize, ADeviceModeWithoutPaperFieldsLeavesThePrinterUntouched) {
  std::vector<BYTE> limited = original_;
  // Clears the paper-length and paper-width bits, so the stored mode no longer offers those
  // fields.
  reinterpret_cast<DEVMODEA*>(limited.data())->dmFields &= ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
  ASSERT_TRUE(stored_.Write(limited));
  const std::vector<BYTE> before = stored_.Read();
  ASSERT_EQ(AsDevMode(before).dmFields & DM_PAPERLENGTH, 0u);

  // The control refuses with S_FALSE and -7, leaves the stored mode byte for byte as it was, and
  // shows one error box saying this printer does not allow the paper size to be changed.
  EXPECT_EQ(control_->setPageSize(1500, 1000), S_FALSE);
  EXPECT_EQ(ErrorNo(control_.Get()), -7);
  EXPECT_EQ(stored_.Read(), before);
  const std::vector<SeenBox> seen = boxes_.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].title, BoxBytes("错误"));
  EXPECT_EQ(seen[0].text, BoxBytes("该打印机不允许修改纸张大小"));
}

}  // namespace
