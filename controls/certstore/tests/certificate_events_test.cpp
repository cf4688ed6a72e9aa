#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/com/com_ptr.h"
#include "common/win/unique_handle.h"
#include "controls/certstore/pellum.h"
#include "controls/certstore/tests/pellum_test_support.h"
#include "testing/shell_windows/shell_windows_standin.h"
#include "testing/win32/process_runner.h"

namespace {

using pellum_testing::PumpMessagesFor;
using pellum_testing::PumpUntil;
using pellum_testing::ReadBinaryFile;
using pellum_testing::TestCertificatePath;

constexpr char kShellWindowsServer[] = "CLSID\\{9BA05972-F6A8-11CF-A442-00A0C90A8F39}\\InprocServer32";
// 0 is the find type these tests use when no filter is wanted; kFindIssuer searches by an issuer
// string.
constexpr LONG kFindAny = 0;
constexpr LONG kFindIssuer = 0x80004;
// Upper bound on waiting for expected calls; after it PumpUntil gives up and WaitForCalls returns
// false.
constexpr DWORD kCallTimeoutMs = 5000;
// Long enough for a change that would raise a call to have raised it.
constexpr DWORD kQuietMs = 1200;

struct StandIn {
  decltype(&StandIn_Reset) reset;
  decltype(&StandIn_AddWindow) addWindow;
  decltype(&StandIn_AddFrame) addFrame;
  decltype(&StandIn_CallLog) callLog;
  decltype(&StandIn_SetUrl) setUrl;
};

template <typename Function>
Function ExportOf(HMODULE module, const char* name) {
  // GetProcAddress yields null for a missing export, and SetUp asserts only callLog and setUrl.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::string ReadServerPath() {
  zel::UniqueRegKey key;
  char path[MAX_PATH] = {};
  // One byte is held back, so the zeroed buffer stays terminated even if the stored string fills
  // the rest.
  DWORD size = sizeof path - 1;
  // An absent key yields an empty path, and TearDownTestSuite then writes nothing back.
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, kShellWindowsServer, 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) return "";
  RegQueryValueExA(key.Get(), nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(path), &size);
  return path;
}

void WriteServerPath(const std::string& path) {
  zel::UniqueRegKey key;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, kShellWindowsServer, 0, nullptr, 0, KEY_WRITE, nullptr, key.Receive(),
                      nullptr) != ERROR_SUCCESS) {
    return;
  }
  RegSetValueExA(key.Get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                 static_cast<DWORD>(path.size() + 1));
}

// The shell-windows class points at the stand-in for the suite; the
// stand-in is the module COM loads, so its controls reach those windows.
class CertificateEvents : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CoInitialize(nullptr);
    ASSERT_TRUE(pellum_testing::Regsvr32(false));
    pellum_testing::FillUserStore(L"ZelIssuerTest", {{"ca_cn_first.der", nullptr}, {"ca_c_first.der", nullptr}});
    savedServer_ = ReadServerPath();
    const std::string standInPath = zel_testing::ThisProgramDirectory() + "shellwindows_standin.dll";
    WriteServerPath(standInPath);
    module_ = LoadLibraryA(standInPath.c_str());
    ASSERT_NE(module_, nullptr);
    standIn_.reset = ExportOf<decltype(standIn_.reset)>(module_, "StandIn_Reset");
    standIn_.addWindow = ExportOf<decltype(standIn_.addWindow)>(module_, "StandIn_AddWindow");
    standIn_.addFrame = ExportOf<decltype(standIn_.addFrame)>(module_, "StandIn_AddFrame");
    standIn_.callLog = ExportOf<decltype(standIn_.callLog)>(module_, "StandIn_CallLog");
    standIn_.setUrl = ExportOf<decltype(standIn_.setUrl)>(module_, "StandIn_SetUrl");
  }
  static void TearDownTestSuite() {
    if (!savedServer_.empty()) WriteServerPath(savedServer_);
    CoUninitialize();
  }

  void SetUp() override {
    ASSERT_NE(standIn_.callLog, nullptr);
    ASSERT_NE(standIn_.setUrl, nullptr);
    // Each test starts from the folder PrepareCertificateFolder returns; Drop and the deletions
    // use that path.
    folder_ = pellum_testing::PrepareCertificateFolder();
    // Clears earlier windows and the call log; addWindow returns the window index that addFrame
    // takes.
    standIn_.reset();
    // Top level defines both; the second window's top does not, its two
    // frames do; the third defines them at top and in a frame (not
    // searched); the fourth defines neither.
    standIn_.addWindow("onReg,onUnReg");
    const int framed = standIn_.addWindow("other");
    standIn_.addFrame(framed, "onReg,onUnReg");
    standIn_.addFrame(framed, "onUnReg,onReg");
    const int both = standIn_.addWindow("onReg,onUnReg");
    standIn_.addFrame(both, "onReg,onUnReg");
    standIn_.addWindow("");
  }
  void TearDown() override {
    store_.Reset();
    pellum_testing::PrepareCertificateFolder();
  }

  // Names the two handlers, opens the user store filled in SetUpTestSuite and runs one search;
  // with no issuer, the parameter stays VT_EMPTY. The search results are discarded, because only
  // the filter the search leaves behind matters here.
  void CreateStore(LONG findType = kFindAny, const wchar_t* issuer = nullptr) {
    ASSERT_EQ(CoCreateInstance(CLSID_Store, nullptr, CLSCTX_INPROC_SERVER, IID_IStore, zel::ReceiveAs(store_)), S_OK);
    zel::UniqueBstr reg(SysAllocString(L"onReg")), unreg(SysAllocString(L"onUnReg"));
    store_->put_WhenRegCert(reg.Get());
    store_->put_WhenUnRegCert(unreg.Get());
    VARIANT name;
    VariantInit(&name);
    name.vt = VT_BSTR;
    name.bstrVal = SysAllocString(L"ZelIssuerTest");
    store_->Open(name);
    VariantClear(&name);
    VARIANT parameter, result;
    VariantInit(&parameter);
    VariantInit(&result);
    if (issuer) {
      parameter.vt = VT_BSTR;
      parameter.bstrVal = SysAllocString(issuer);
    }
    store_->FindCertificateInStore(findType, parameter, &result);
    VariantClear(&parameter);
    VariantClear(&result);
  }

  void Search(LONG findType, const wchar_t* issuer) {
    VARIANT parameter, result;
    VariantInit(&parameter);
    VariantInit(&result);
    parameter.vt = VT_BSTR;
    parameter.bstrVal = SysAllocString(issuer);
    store_->FindCertificateInStore(findType, parameter, &result);
    VariantClear(&parameter);
    VariantClear(&result);
  }

  void Drop(const std::string& name, const char* certificateFile) {
    pellum_testing::WriteCertificateFile(folder_ + name, ReadBinaryFile(TestCertificatePath(certificateFile)));
  }

  std::vector<std::string> Calls() const { return SortedLines(standIn_.callLog()); }
  // True once at least count lines are logged; extra calls show up in the equality checks that
  // follow.
  bool WaitForCalls(size_t count) {
    return PumpUntil([&] { return Calls().size() >= count; }, kCallTimeoutMs);
  }

  // For SetUp's layout this is window 0's top, both frames of window 1, window 2's top only (its
  // frame is not searched), and nothing from window 3: four calls in all.
  static std::vector<std::string> EveryDocument(const std::string& function) {
    return {"w0:top:" + function, "w1:frame0:" + function, "w1:frame1:" + function, "w2:top:" + function};
  }

  std::string folder_;
  zel::ComPtr<IStore> store_;
  static HMODULE module_;
  static StandIn standIn_;
  static std::string savedServer_;
};

HMODULE CertificateEvents::module_ = nullptr;
StandIn CertificateEvents::standIn_ = {};
std::string CertificateEvents::savedServer_;

TEST_F(CertificateEvents, AddedCertificateCallsEveryDocumentThatDefinesTheFunctionOnce) {
  CreateStore();
  Drop("new.crt", "leaf_quorvix.der");
  EXPECT_TRUE(WaitForCalls(4));
  // Pumping on after the four calls arrive lets a fifth or duplicate call reach the log before the
  // comparison.
  PumpMessagesFor(300);
  EXPECT_EQ(Calls(), EveryDocument("onReg"));
}

TEST_F(CertificateEvents, ScanCallsNothingAndARemovedKnownFileCallsTheOtherFunction) {
  Drop("present.crt", "leaf_quorvix.der");
  Drop("present2.crt", "leaf_nokey.der");
  // Files already in the folder when the Store starts are scanned without raising calls.
  CreateStore();
  PumpMessagesFor(kQuietMs);
  EXPECT_TRUE(Calls().empty());
  // present.crt is known from the scan, so its removal raises onUnReg in all four documents.
  ASSERT_TRUE(DeleteFileA((folder_ + "present.crt").c_str()));
  EXPECT_TRUE(WaitForCalls(4));
  PumpMessagesFor(300);
  EXPECT_EQ(Calls(), EveryDocument("onUnReg"));
}

TEST_F(CertificateEvents, IssuerSearchFiltersBothCalls) {
  Drop("known_other.crt", "leaf_other.der");
  CreateStore(kFindIssuer, L"Root CA");
  Drop("other.crt", "leaf_nokey.der");                  // issued by Other CA
  // With the Root CA filter, neither the added file from another issuer nor the removal of the
  // earlier file raises a call.
  ASSERT_TRUE(DeleteFileA((folder_ + "known_other.crt").c_str()));
  PumpMessagesFor(kQuietMs);
  EXPECT_TRUE(Calls().empty());
  Drop("root.crt", "leaf_quorvix.der");                 // issued by "CN=Root CA, C=CN"
  EXPECT_TRUE(WaitForCalls(4));
  PumpMessagesFor(300);
  EXPECT_EQ(Calls(), EveryDocument("onReg"));
}

TEST_F(CertificateEvents, KeepsTheIssuerOfTheLastSearchThatFoundCertificates) {
  // "Root" finds both Root CA certificates but lists neither; it is kept.
  CreateStore(kFindIssuer, L"Root");
  Drop("root.crt", "leaf_quorvix.der");
  PumpMessagesFor(kQuietMs);
  EXPECT_TRUE(Calls().empty());
  // A search that finds nothing leaves "Root CA" in place.
  Search(kFindIssuer, L"Root CA");
  Search(kFindIssuer, L"Nobody Issues This");
  // The four calls show that Root CA is still the filter after the search that found nothing.
  Drop("root2.crt", "leaf_mixedcase.der");
  EXPECT_TRUE(WaitForCalls(4));
  EXPECT_EQ(Calls(), EveryDocument("onReg"));
}

TEST_F(CertificateEvents, UnknownFileRemovalCallsOnlyWithoutAnIssuerSearch) {
  CreateStore(kFindIssuer, L"Root CA");
  std::ofstream(folder_ + "notes.txt") << "not a certificate";
  PumpMessagesFor(kQuietMs);  // the added file never yields a certificate
  ASSERT_TRUE(DeleteFileA((folder_ + "notes.txt").c_str()));
  // Under the issuer filter, even removing an unknown file raises nothing.
  PumpMessagesFor(kQuietMs);
  EXPECT_TRUE(Calls().empty());

  CreateStore(kFindAny);  // the search type is shared by every Store
  std::ofstream(folder_ + "notes2.txt") << "still not a certificate";
  PumpMessagesFor(kQuietMs);
  EXPECT_TRUE(Calls().empty());
  ASSERT_TRUE(DeleteFileA((folder_ + "notes2.txt").c_str()));
  // With find type 0, removing a file that never gave a certificate still raises onUnReg
  // everywhere.
  EXPECT_TRUE(WaitForCalls(4));
  EXPECT_EQ(Calls(), EveryDocument("onUnReg"));
}

// Only documents of the allowed sites are called. A refused top document
// counts as one that does not define the function, so its frames are
// searched.
TEST_F(CertificateEvents, OnlyDocumentsOfTheAllowedSitesAreCalled) {
  // Window 0's top and window 1's two frames (one without a URL) are refused. Window 2's top is
  // refused too, which leaves its frame as the one document called.
  standIn_.setUrl(0, -1, "https://bank.example.evil.test/");
  standIn_.setUrl(1, 0, "https://evil.test/bank.example");
  standIn_.setUrl(1, 1, nullptr);
  standIn_.setUrl(2, -1, "http://bank.example/");
  standIn_.setUrl(2, 0, "https://www.bank.example/frame");
  CreateStore();
  Drop("new.crt", "leaf_quorvix.der");
  EXPECT_TRUE(WaitForCalls(1));
  // The full quiet period after the first call shows that no other document is called.
  PumpMessagesFor(kQuietMs);
  EXPECT_EQ(Calls(), std::vector<std::string>{"w2:frame0:onReg"});
}

TEST_F(CertificateEvents, ANonCertificateFileDoesNotStopLaterEvents) {
  CreateStore();
  std::ofstream(folder_ + "junk.bin") << "no certificate element in here";
  // The junk file lands just before a real certificate; all four onReg calls show the watch goes
  // on.
  Drop("after.crt", "leaf_lindara.der");
  EXPECT_TRUE(WaitForCalls(4));
  PumpMessagesFor(300);
  EXPECT_EQ(Calls(), EveryDocument("onReg"));
}

}  // namespace
