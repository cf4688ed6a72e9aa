// The vendor binding on the real registry and real libraries: the
// stand-ins of testing/card_vendors, with real message boxes closed by
// the test.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/win/text.h"
#include "controls/raprint/tests/sarvex_test_support.h"

namespace {

using namespace sarvex_testing;

// The card type of the "Vendor" entry written in SetUp; the "Other" entry that is listed before it
// uses type 3.
constexpr int kCardType = 7;

class VendorBinding : public WithRegisteredControl<::testing::Test> {
 protected:
  void SetUp() override {
    // Clears the scripted answers of all five library stems used in this file, so each test starts
    // without answers set by an earlier test.
    for (const char* stem : {"CARD_VENDOR_A", "CARD_VENDOR_B", "GPKPIN", "UNBLKPIN", "PIN_PROVIDER"}) {
      ClearAnswers(stem);
    }
    // The non-matching type-3 vendor comes first, so finding kCardType has to pass over it; the
    // fifth field, "2.0.1", is what checkDriverEdition returns for kCardType below.
    SetVendors({{"Other", 3, BinPath("card_vendor_b.dll"), BinPath("card_vendor_b.dll"), ""},
                {"Vendor", kCardType, BinPath("card_vendor_a.dll"), BinPath("card_vendor_a.dll"), "2.0.1"}});
    control_ = NewControl();
    ASSERT_TRUE(control_);
  }
  // RenewPinWithoutItsLibrary changes the DLL search directory; passing null restores the default
  // search order for the tests that follow.
  void TearDown() override { SetDllDirectoryA(nullptr); }

  // The one box the member showed: title and text, as UTF-8 sources.
  void ExpectOneBox(const std::string& title, const std::string& text) {
    const std::vector<SeenBox> seen = boxes_.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, BoxBytes(title));
    EXPECT_EQ(seen[0].text, BoxBytes(text));
    // Clearing the seen boxes lets a second ExpectOneBox in the same test count only the boxes
    // shown after this one.
    boxes_.Clear();
  }

  std::string MediaId() {
    BSTR id = nullptr;
    // The HRESULT is kept in last_ for the tests to check, and the BSTR is freed after its text is
    // copied; the failing cases expect the text "<null>".
    last_ = control_->getMediaID(kCardType, &id);
    const std::string text = ToText(id);
    SysFreeString(id);
    return text;
  }

  MessageBoxCloser boxes_;
  zel::ComPtr<Ictl4RA> control_;
  // It starts as a failure code, so a test can see S_OK only after a call that succeeded.
  HRESULT last_ = E_FAIL;
};

// arrange changes the registry after SetUp and before the call; error is the error number the
// control should store, and message is the text of its one error box.
struct BindingCase {
  const char* name;
  std::function<void()> arrange;
  LONG error;
  std::string message;
};

class BindingFailures : public VendorBinding, public ::testing::WithParamInterface<BindingCase> {};

TEST_P(BindingFailures, ShowTheMessageAndSetTheNumber) {
  // Every failure case gives S_FALSE, not a failing HRESULT, together with a stored error number
  // and exactly one error box.
  GetParam().arrange();
  EXPECT_EQ(MediaId(), "<null>");
  EXPECT_EQ(last_, S_FALSE);
  EXPECT_EQ(ErrorNo(control_.Get()), GetParam().error);
  ExpectOneBox("错误", GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BindingFailures,
    ::testing::Values(BindingCase{"NoKey", RemoveVendorKey, -23, "读取厂商动态库失败"},
                      BindingCase{"EmptyKey", CreateEmptyVendorKey, -25, "读取厂商动态库失败"},
                      BindingCase{"NoMatchingType",
                                  [] { SetVendors({{"Other", 3, BinPath("card_vendor_b.dll"), "", ""}}); }, -25,
                                  "读取厂商动态库失败"},
                      BindingCase{"NoHardPath", [] { SetVendors({{"Vendor", kCardType, "", "x.dll", ""}}); }, -23,
                                  "读取厂商动态库失败"},
                      BindingCase{"MissingLibrary",
                                  [] { SetVendors({{"Vendor", kCardType, BinPath("no_such_vendor.dll"), "", ""}}); },
                                  -26, "寻址错误：126"},
                      BindingCase{"MissingExport",
                                  [] { SetVendors({{"Vendor", kCardType, BinPath("card_vendor_bare.dll"), "", ""}}); },
                                  -26, "寻址错误：127"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VendorBinding, TheFirstVendorWithTheCardTypeAnswers) {
  // Both vendors have the same card type; only "First", found before "Second" in enumeration, is
  // asked for the media id.
  SetVendors({{"First", kCardType, BinPath("card_vendor_a.dll"), "", ""},
              {"Second", kCardType, BinPath("card_vendor_b.dll"), "", ""}});
  SetAnswer("CARD_VENDOR_A", "MEDIAID", "FROM-A");
  SetAnswer("CARD_VENDOR_B", "MEDIAID", "FROM-B");
  EXPECT_EQ(MediaId(), "FROM-A");
  EXPECT_EQ(last_, S_OK);
  EXPECT_EQ(ErrorNo(control_.Get()), 0);
  EXPECT_TRUE(boxes_.Seen().empty());
}

TEST_F(VendorBinding, AVendorErrorIsShownAndStored) {
  // The vendor's nonzero result, 41, becomes both the stored error number and the number appended
  // to the box text.
  SetAnswer("CARD_VENDOR_A", "FILL_RESULT", "41");
  EXPECT_EQ(MediaId(), "<null>");
  EXPECT_EQ(ErrorNo(control_.Get()), 41);
  ExpectOneBox("错误", "获取介质ID失败！41");
}

TEST_F(VendorBinding, InitCardHandsTheCardTheRandomPinAndAFailureClearsIt) {
  EXPECT_EQ(control_->initCard(Bstr(L"12345678").Get(), kCardType), S_OK);
  const std::string calls = Calls("CARD_VENDOR_A");
  // The logged call must start with "InitCard(null,12345678,", which is 23 characters, so the
  // generated PIN starts at offset 23.
  ASSERT_EQ(calls.rfind("InitCard(null,12345678,", 0), 0u) << calls;
  const std::string pin = calls.substr(23, 8);
  // The new PIN is 8 characters at offsets 23-30, all uppercase hexadecimal digits, and the log
  // ends with ");" at offset 31.
  EXPECT_EQ(pin.find_first_not_of("0123456789ABCDEF"), std::string::npos) << pin;
  EXPECT_EQ(calls.substr(31), ");");

  SetAnswer("CARD_VENDOR_A", "CARD_RESULT", "5");
  // A failed PIN change reports the vendor's code 5 and leaves no PIN to print, so printRandomPin
  // then fails with -13 and its own box.
  EXPECT_EQ(control_->randompin(Bstr(L"old").Get(), kCardType), S_FALSE);
  EXPECT_EQ(ErrorNo(control_.Get()), 5);
  ExpectOneBox("错误", "修改口令失败，错误号：5");
  EXPECT_EQ(control_->printRandomPin(0, 0), S_FALSE);
  EXPECT_EQ(ErrorNo(control_.Get()), -13);
  ExpectOneBox("错误", "没有内容可以输出！");
}

struct RenewCase {
  // The card type selects the unblock library; stem is that library's answer and call-log name,
  // and result is its scripted return text.
  int cardType;
  const char* stem;
  const char* result;
  bool succeeds;
};

constexpr char kTestCsp[] = "Zel Test Unblock CSP";
const char* const kFixedUnblockLibraries[] = {"GPKPin.dll", "UnblkPIN.dll"};

// Builds paths under test_sites, the folder the fixed unblock libraries are copied into.
std::string BesideTheControl(const char* file) { return BinPath(std::string("test_sites\\") + file); }

// The fixed unblock libraries beside the control, the provider library
// registered as a CSP's image.
class RenewPin : public VendorBinding, public ::testing::WithParamInterface<RenewCase> {
 protected:
  void SetUp() override {
    VendorBinding::SetUp();
    for (const char* file : kFixedUnblockLibraries) {
      // FALSE allows an existing copy to be overwritten; each copy is deleted again in TearDown.
      ASSERT_TRUE(CopyFileA(BinPath(std::string("pinlibs\\") + file).c_str(), BesideTheControl(file).c_str(), FALSE));
    }
    // The provider library is reachable only as a registered CSP image; the tests pass its file
    // name through ProviderName.
    RegisterCsp(kTestCsp, BinPath("pinlibs\\pin_provider.dll"));
  }
  void TearDown() override {
    for (const char* file : kFixedUnblockLibraries) DeleteFileA(BesideTheControl(file).c_str());
    // RemoveCsp runs before the base TearDown, undoing SetUp in reverse order.
    RemoveCsp(kTestCsp);
    VendorBinding::TearDown();
  }
};

TEST_P(RenewPin, UsesTheUnblockLibraryOfTheCardType) {
  // Type 0 goes to the provider library, type 1 to GPKPin and type 2 to UnblkPIN; GPKPIN counts
  // "1" as success, while the other two count "0".
  SetAnswer(GetParam().stem, "RESULT", GetParam().result);
  control_->put_ProviderName(Bstr(L"pin_provider.dll").Get());
  EXPECT_EQ(control_->renewPin(Bstr(L"UNLOCK").Get(), GetParam().cardType),
            GetParam().succeeds ? S_OK : S_FALSE);
  // Whatever the outcome, the chosen library is called with the unlock PIN as its first argument.
  EXPECT_EQ(Calls(GetParam().stem).rfind("Unblock(UNLOCK,", 0), 0u);
  if (GetParam().succeeds) {
    EXPECT_EQ(ErrorNo(control_.Get()), 0);
    EXPECT_TRUE(boxes_.Seen().empty());
  } else {
    // Every failed unblock stores -16 and shows the library's result after the fixed prefix.
    EXPECT_EQ(ErrorNo(control_.Get()), -16);
    ExpectOneBox("错误", std::string("解锁口令失败，错误号：") + GetParam().result);
  }
}

INSTANTIATE_TEST_SUITE_P(Types, RenewPin,
                         ::testing::Values(RenewCase{0, "PIN_PROVIDER", "0", true},
                                           RenewCase{0, "PIN_PROVIDER", "1", false},
                                           RenewCase{1, "GPKPIN", "1", true}, RenewCase{1, "GPKPIN", "0", false},
                                           RenewCase{2, "UNBLKPIN", "0", true}, RenewCase{2, "UNBLKPIN", "2", false}));

// A copy in the current folder or on the search path is not the library.
TEST_F(VendorBinding, RenewPinWithoutItsLibraryCannotLoadTheDriver) {
  char saved[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, saved);
  // Both the current directory and the DLL directory point at the folder holding the real
  // GPKPin.dll, yet type 1 must still fail, so a copy found through either is not loaded.
  ASSERT_TRUE(SetCurrentDirectoryA(BinPath("pinlibs").c_str()));
  SetDllDirectoryA(BinPath("pinlibs").c_str());
  EXPECT_EQ(control_->renewPin(Bstr(L"UNLOCK").Get(), 1), S_FALSE);
  // The folder is restored straight after the call; the DLL directory is reset in TearDown.
  SetCurrentDirectoryA(saved);
  EXPECT_EQ(ErrorNo(control_.Get()), -16);
  ExpectOneBox("错误", "无法加载所需驱动！");
  // An empty call log shows that no GPKPin.dll was loaded from pinlibs.
  EXPECT_EQ(Calls("GPKPIN"), "");
  // With no ProviderName set, type 0 fails with a different box, reporting that no vendor is set.
  EXPECT_EQ(control_->renewPin(Bstr(L"UNLOCK").Get(), 0), S_FALSE);
  ExpectOneBox("错误", "没有设置厂商");
}

// A provider name that is not a registered library loads nothing, whatever
// it points at: the marker library would prove a load.
struct ProviderCase {
  const char* name;
  // Built inside the test body, since BinPath is called only then.
  std::function<std::string()> providerName;
};

class UnregisteredProvider : public VendorBinding, public ::testing::WithParamInterface<ProviderCase> {
 protected:
  void SetUp() override {
    VendorBinding::SetUp();
    // Any marker left by an earlier test is deleted, so a marker present at the end was written by
    // this test.
    DeleteFileA(Marker().c_str());
  }
  static std::string Marker() { return BinPath("marker_library.dll.loaded"); }
};

TEST_P(UnregisteredProvider, LoadsNothing) {
  const std::wstring name = zel::ToWide(GetParam().providerName(), CP_ACP);
  // Setting the name is accepted; the refusal shows up only when renewPin tries to load it.
  EXPECT_EQ(control_->put_ProviderName(Bstr(name.c_str()).Get()), S_OK);
  EXPECT_EQ(control_->renewPin(Bstr(L"UNLOCK").Get(), 0), S_FALSE);
  EXPECT_EQ(ErrorNo(control_.Get()), -16);
  ExpectOneBox("错误", "无法加载所需驱动！");
  // No marker means marker_library.dll was never loaded under any of these name forms.
  EXPECT_EQ(GetFileAttributesA(Marker().c_str()), INVALID_FILE_ATTRIBUTES);
}

INSTANTIATE_TEST_SUITE_P(
    Names, UnregisteredProvider,
    ::testing::Values(ProviderCase{"DevicePath", [] { return "\\\\?\\" + BinPath("marker_library.dll"); }},
                      ProviderCase{"Unc", [] { return std::string("\\\\127.0.0.1\\share\\marker_library.dll"); }},
                      ProviderCase{"Url", [] { return std::string("file:///") + BinPath("marker_library.dll"); }},
                      ProviderCase{"RelativeWithFolder", [] { return std::string(".\\marker_library.dll"); }},
                      ProviderCase{"UnregisteredPath", [] { return BinPath("marker_library.dll"); }},
                      ProviderCase{"UnregisteredFileName", [] { return std::string("marker_library.dll"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The same library registered as a CSP's image is used, by file name or by
// its path in another letter case.
TEST_F(UnregisteredProvider, ARegisteredCspImageIsUsed) {
  // The same marker library, now registered as the CSP image, is accepted both by file name and by
  // an uppercase spelling of its full path.
  RegisterCsp(kTestCsp, BinPath("marker_library.dll"));
  for (const std::string& name : {std::string("marker_library.dll"), BinPath("MARKER_LIBRARY.DLL")}) {
    // The marker is deleted before each name, so each iteration proves a load of its own.
    DeleteFileA(Marker().c_str());
    EXPECT_EQ(control_->put_ProviderName(Bstr(zel::ToWide(name, CP_ACP).c_str()).Get()), S_OK);
    EXPECT_EQ(control_->renewPin(Bstr(L"UNLOCK").Get(), 0), S_OK) << name;
    EXPECT_EQ(ErrorNo(control_.Get()), 0);
    EXPECT_NE(GetFileAttributesA(Marker().c_str()), INVALID_FILE_ATTRIBUTES) << name;
  }
  // Removed inside the test, since this fixture's TearDown does not remove CSPs.
  RemoveCsp(kTestCsp);
  EXPECT_TRUE(boxes_.Seen().empty());
}

TEST_F(VendorBinding, AllMediaJoinsTheVendorsAndSkipsAMissingLibrary) {
  // The middle vendor's library does not exist; getAllMediaID and getAllMediaIDCounts must skip it
  // with no box.
  SetVendors({{"A", 1, BinPath("card_vendor_a.dll"), "", ""},
              {"Gone", 2, BinPath("no_such_vendor.dll"), "", ""},
              {"B", 3, BinPath("card_vendor_b.dll"), "", ""}});
  SetAnswer("CARD_VENDOR_A", "MEDIAID", "A1");
  SetAnswer("CARD_VENDOR_B", "MEDIAID", "B2");
  SetAnswer("CARD_VENDOR_B", "LISTNUM", "4");
  BSTR list = nullptr;
  EXPECT_EQ(control_->getAllMediaID(&list), S_OK);
  // Media ids are joined with "|" in vendor order, with nothing kept for the missing library.
  EXPECT_EQ(ToText(list), "A1|B2");
  SysFreeString(list);
  LONG total = 0;
  EXPECT_EQ(control_->getAllMediaIDCounts(&total), S_OK);
  // The total of 5 is B's scripted 4 plus what A returns without a scripted LISTNUM.
  EXPECT_EQ(total, 5);
  EXPECT_TRUE(boxes_.Seen().empty());
}

TEST_F(VendorBinding, ChecksPassAZeroedBufferAndAnswerOneOrZero) {
  SetAnswer("CARD_VENDOR_A", "CHECK_RESULT", "7");
  LONG passed = -1;
  EXPECT_EQ(control_->checkDriver(kCardType, &passed), S_OK);
  // A nonzero check result, here 7, is reported as 1 and zero is reported as 0.
  EXPECT_EQ(passed, 1);
  SetAnswer("CARD_VENDOR_A", "CHECK_RESULT", "0");
  EXPECT_EQ(control_->checkDevice(kCardType, &passed), S_OK);
  EXPECT_EQ(passed, 0);
  // The log shows that each check received a buffer that was all zeros.
  EXPECT_EQ(Calls("CARD_VENDOR_A"), "CheckDriver(zeroed);CheckDevice(zeroed);");
}

TEST_F(VendorBinding, SoftMembersAndTheDriverEdition) {
  BSTR text = nullptr;
  EXPECT_EQ(control_->getDeviceID(kCardType, Bstr(L"CN=Token User").Get(), &text), S_OK);
  // The certificate DN is passed to the soft-control library, and its answer comes back unchanged.
  EXPECT_EQ(ToText(text), "SN-CN=Token User");
  SysFreeString(text);
  EXPECT_EQ(control_->CSPName(kCardType, &text), S_OK);
  EXPECT_EQ(ToText(text), "Vendor CSP");
  SysFreeString(text);
  EXPECT_EQ(control_->checkDriverEdition(kCardType, &text), S_OK);
  EXPECT_EQ(ToText(text), "2.0.1");
  SysFreeString(text);
  // Type 3's vendor has an empty edition, so the call gives S_FALSE and empty text but stores no
  // error number and shows no box.
  EXPECT_EQ(control_->checkDriverEdition(3, &text), S_FALSE);
  EXPECT_EQ(ToText(text), "");
  EXPECT_EQ(ErrorNo(control_.Get()), 0);
  SysFreeString(text);
  EXPECT_TRUE(boxes_.Seen().empty());
}

}  // namespace
