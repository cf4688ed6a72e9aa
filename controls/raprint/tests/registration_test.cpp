// Registration through regsvr32, the type library and the control's COM
// surface as a page reaches it.
#include <windows.h>
#include <objsafe.h>
#include <olectl.h>

#include <gtest/gtest.h>

#include <string>

#include "controls/raprint/tests/sarvex_test_support.h"
#include "testing/com_test_support/com_test_support.h"

namespace {

using namespace sarvex_testing;

// Registry path of the control's class under HKEY_CLASSES_ROOT. The registration and
// unregistration tests read it and its subkeys.
const std::string kClass = "CLSID\\{5DA34F59-FBFF-4666-99F5-599CD7B9A640}";

// Reads a value under HKEY_CLASSES_ROOT, the default one when name is empty. A key that exists
// without that value reads as "<no value>", and the unregistration test expects "<missing>" for a
// key that is gone.
std::string ValueOf(const std::string& path, const std::string& name = "") {
  return zel_com_testing::ClassesRootValue(path, name, "<no value>");
}

using ValueCase = zel_com_testing::RegistryValueCase;

// The fixture registers the module at SarvexPath. registered_ tells whether that worked, and each
// row asserts it first.
class Registered : public zel_com_testing::RegisteredModule<&SarvexPath> {};

TEST_P(Registered, WritesTheValue) {
  ASSERT_TRUE(registered_);
  // Expected values may contain %MODULE%; WithModulePath combines them with SarvexPath before the
  // comparison. The key is streamed into the failure message to tell rows apart.
  EXPECT_EQ(ValueOf(GetParam().key, GetParam().name),
            zel_com_testing::WithModulePath(GetParam().expected, SarvexPath()))
      << GetParam().key;
}

// The rows cover both ProgIDs and the class key. They include its marker subkeys Programmable,
// Control and Insertable, which carry no value, the in-process server with apartment threading,
// the type library for locales 409 and 0, and the interface.
INSTANTIATE_TEST_SUITE_P(
    Keys, Registered,
    ::testing::Values(ValueCase{"Sarvex.ctl4RA.1", "", "zelCtl4RA Class"},
                      ValueCase{"Sarvex.ctl4RA.1\\CLSID", "", "{5DA34F59-FBFF-4666-99F5-599CD7B9A640}"},
                      ValueCase{"Sarvex.ctl4RA", "", "zelCtl4RA Class"},
                      ValueCase{"Sarvex.ctl4RA\\CLSID", "", "{5DA34F59-FBFF-4666-99F5-599CD7B9A640}"},
                      ValueCase{"Sarvex.ctl4RA\\CurVer", "", "Sarvex.ctl4RA.1"},
                      ValueCase{kClass, "", "zelCtl4RA Class"}, ValueCase{kClass + "\\ProgID", "", "Sarvex.ctl4RA.1"},
                      ValueCase{kClass + "\\VersionIndependentProgID", "", "Sarvex.ctl4RA"},
                      ValueCase{kClass + "\\Programmable", "", "<no value>"},
                      ValueCase{kClass + "\\Control", "", "<no value>"},
                      ValueCase{kClass + "\\Insertable", "", "<no value>"},
                      ValueCase{kClass + "\\InprocServer32", "", "%MODULE%"},
                      ValueCase{kClass + "\\InprocServer32", "ThreadingModel", "Apartment"},
                      ValueCase{kClass + "\\ToolboxBitmap32", "", "%MODULE%, 101"},
                      ValueCase{kClass + "\\MiscStatus", "", "0"}, ValueCase{kClass + "\\MiscStatus\\1", "", "131473"},
                      ValueCase{kClass + "\\TypeLib", "", "{B2F62E21-F0DF-46C1-A547-456C1672E3B5}"},
                      ValueCase{kClass + "\\Version", "", "1.0"},
                      ValueCase{"TypeLib\\{B2F62E21-F0DF-46C1-A547-456C1672E3B5}\\1.0", "", "Sarvex 1.0 Type Library"},
                      ValueCase{"TypeLib\\{B2F62E21-F0DF-46C1-A547-456C1672E3B5}\\1.0\\409\\win32", "", "%MODULE%"},
                      ValueCase{"TypeLib\\{B2F62E21-F0DF-46C1-A547-456C1672E3B5}\\1.0\\0\\win32", "", "%MODULE%"},
                      ValueCase{"Interface\\{07C8BC86-7C22-4A7C-8838-5539D45E46C5}", "", "Ictl4RA"}));

// The suite shares one COM apartment and one registration, made before its first test.
class ComSurface : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CoInitialize(nullptr);
    ASSERT_TRUE(Regsvr32(false));
  }
  static void TearDownTestSuite() { CoUninitialize(); }
};

// A new control reports its version text and starts with error number 0.
TEST_F(ComSurface, VersionAndErrorNoOfANewControl) {
  zel::ComPtr<Ictl4RA> control = NewControl();
  ASSERT_TRUE(control);
  BSTR version = nullptr;
  EXPECT_EQ(control->get_Version(&version), S_OK);
  EXPECT_EQ(ToText(version), "Version:1.0.0.9 Build:200906291330");
  SysFreeString(version);
  EXPECT_EQ(ErrorNo(control.Get()), 0);
}

struct DispidCase {
  const wchar_t* name;
  DISPID id;
};

class Dispids : public ComSurface, public ::testing::WithParamInterface<DispidCase> {};

// Each member name must give the DISPID listed for it, as the type library assigns it.
TEST_P(Dispids, ComeFromTheTypeLibrary) {
  zel::ComPtr<Ictl4RA> control = NewControl();
  ASSERT_TRUE(control);
  LPOLESTR name = const_cast<LPOLESTR>(GetParam().name);
  DISPID id = 0;
  // One name and no argument names, so the id array holds a single entry.
  EXPECT_EQ(control->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id), S_OK);
  EXPECT_EQ(id, GetParam().id);
}

INSTANTIATE_TEST_SUITE_P(
    Members, Dispids,
    ::testing::Values(DispidCase{L"printMsg", 1}, DispidCase{L"startPrint", 2}, DispidCase{L"endPrint", 3},
                      DispidCase{L"setPageSize", 5}, DispidCase{L"docName", 6}, DispidCase{L"errorNo", 7},
                      DispidCase{L"printEncryptedMsg", 8}, DispidCase{L"randompin", 9},
                      DispidCase{L"printRandomPin", 10}, DispidCase{L"Version", 11},
                      DispidCase{L"printEnvelopToLP", 12}, DispidCase{L"makeVOZEEnvelop", 13},
                      DispidCase{L"EnvelopDataIN", 14}, DispidCase{L"makeVEVI2NumEnvelop", 15},
                      DispidCase{L"makeICBCICEnvelop", 16}, DispidCase{L"initCardWithMediaID", 17},
                      DispidCase{L"renewPin", 18}, DispidCase{L"ProviderName", 19}, DispidCase{L"getAllMediaID", 20},
                      DispidCase{L"checkDriver", 21}, DispidCase{L"checkCSP", 22}, DispidCase{L"checkDevice", 23},
                      DispidCase{L"getDeviceID", 24}, DispidCase{L"getCSPName", 25},
                      DispidCase{L"getAllMediaIDCounts", 26}, DispidCase{L"CSPName", 27},
                      DispidCase{L"getMediaID", 28}, DispidCase{L"getMediaIDCounts", 29}, DispidCase{L"initCard", 30},
                      DispidCase{L"randomPinWithMediaID", 31}, DispidCase{L"checkDriverEdition", 32}));

// QueryInterface must answer S_OK for each listed interface. Each found pointer is released at the
// end of its loop pass.
TEST_F(ComSurface, AnswersForTheControlInterfaces) {
  zel::ComPtr<Ictl4RA> control = NewControl();
  ASSERT_TRUE(control);
  const IID* interfaces[] = {&IID_IPersistStreamInit, &IID_IOleControl, &IID_IOleObject,
                             &IID_IOleInPlaceActiveObject, &IID_IViewObjectEx, &IID_IOleInPlaceObjectWindowless,
                             &IID_IPersistStorage, &IID_ISpecifyPropertyPages, &IID_IQuickActivate,
                             &IID_IDataObject, &IID_IProvideClassInfo2, &IID_IObjectSafety, &IID_IDispatch};
  for (const IID* iid : interfaces) {
    zel::ComPtr<IUnknown> found;
    EXPECT_EQ(control->QueryInterface(*iid, zel::ReceiveAs(found)), S_OK);
  }
}

TEST_F(ComSurface, IsSafeForUntrustedCallersAndData) {
  zel::ComPtr<Ictl4RA> control = NewControl();
  zel::ComPtr<IObjectSafety> safety;
  ASSERT_EQ(control->QueryInterface(IID_IObjectSafety, zel::ReceiveAs(safety)), S_OK);
  DWORD supported = 0, enabled = 0;
  // 3 sets both the untrusted-caller and the untrusted-data options of IObjectSafety, and the
  // control then reports both as supported and enabled.
  EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 3, 3), S_OK);
  EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), S_OK);
  EXPECT_EQ(supported, 3u);
  EXPECT_EQ(enabled, 3u);
  // Asking for option 4, which the control does not support, fails with E_FAIL. An interface other
  // than IDispatch gives E_NOINTERFACE both ways.
  EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 4, 4), E_FAIL);
  EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IClassFactory, 3, 3), E_NOINTERFACE);
  EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IClassFactory, &supported, &enabled), E_NOINTERFACE);
}

TEST_F(ComSurface, DrawsTheFrameAndCaption) {
  zel::ComPtr<Ictl4RA> control = NewControl();
  zel::ComPtr<IViewObject> view;
  ASSERT_EQ(control->QueryInterface(IID_IViewObject, zel::ReceiveAs(view)), S_OK);
  // Draws into a 200 by 60 bitmap in a memory context compatible with the screen. The bitmap is
  // filled white first, so any dark pixel comes from the control.
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 60);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  RECT all = {0, 0, 200, 60};
  FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  const RECTL bounds = {0, 0, 200, 60};
  EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, memory, &bounds, nullptr, nullptr, 0), S_OK);
  // A black pixel at the middle of the left edge and of the top edge shows the frame. The mask
  // keeps the low 24 bits, the colour, of the COLORREF.
  EXPECT_EQ(GetPixel(memory, 0, 30) & 0xFFFFFF, 0u);    // the frame
  EXPECT_EQ(GetPixel(memory, 100, 0) & 0xFFFFFF, 0u);
  // Counts non-white pixels in the 120 by 20 area around the centre. More than 20 shows a caption
  // was drawn without depending on the font.
  int dark = 0;  // the caption around the centre
  for (int x = 40; x < 160; ++x) {
    for (int y = 15; y < 35; ++y) dark += (GetPixel(memory, x, y) & 0xFFFFFF) != 0xFFFFFF;
  }
  EXPECT_GT(dark, 20);
  // The old object goes back into the context before the bitmap is deleted, since a bitmap still
  // selected into a context cannot be deleted.
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

// Without property pages the control neither lists nor carries out the
// properties verb.
TEST_F(ComSurface, HasNoPropertiesVerb) {
  zel::ComPtr<IOleObject> object;
  ASSERT_EQ(NewControl()->QueryInterface(IID_IOleObject, zel::ReceiveAs(object)), S_OK);
  zel::ComPtr<IEnumOLEVERB> verbs;
  // No verbs registered: the platform reports it as missing verbs or key.
  EXPECT_TRUE(FAILED(object->EnumVerbs(verbs.Receive())));
  // The properties verb itself returns E_NOTIMPL.
  EXPECT_EQ(object->DoVerb(OLEIVERB_PROPERTIES, nullptr, nullptr, 0, nullptr, nullptr), E_NOTIMPL);
}

// With no entry of the type library for the user's locale, the class
// information comes from the module itself.
TEST_F(ComSurface, ClassInfoWithoutARegisteredTypeLibrary) {
  // Only the per-locale entries go; the type library's version key stays.
  const std::string version = "TypeLib\\{B2F62E21-F0DF-46C1-A547-456C1672E3B5}\\1.0\\";
  for (const char* locale : {"409", "0"}) {
    // RegDeleteKeyA cannot remove a key that has subkeys, so win32 goes first, then the locale
    // key.
    ASSERT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, (version + locale + "\\win32").c_str()), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, (version + locale).c_str()), ERROR_SUCCESS);
  }
  zel::ComPtr<IProvideClassInfo> provider;
  ASSERT_EQ(NewControl()->QueryInterface(IID_IProvideClassInfo, zel::ReceiveAs(provider)), S_OK);
  zel::ComPtr<ITypeInfo> info;
  // The class information is still found, and its GUID is the control's class id.
  EXPECT_EQ(provider->GetClassInfo(info.Receive()), S_OK);
  if (info) {
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
    EXPECT_EQ(attributes->guid, CLSID_ctl4RA);
    info->ReleaseTypeAttr(attributes);
  }
  // Registering again puts the deleted keys back for the tests that follow.
  EXPECT_TRUE(Regsvr32(false));
}

TEST_F(ComSurface, UnregisteringRemovesTheClassAndItsProgIds) {
  // Unregistering removes the class key, both ProgIDs and the type library's version key.
  ASSERT_TRUE(Regsvr32(true));
  EXPECT_EQ(ValueOf(kClass), "<missing>");
  EXPECT_EQ(ValueOf("Sarvex.ctl4RA"), "<missing>");
  EXPECT_EQ(ValueOf("Sarvex.ctl4RA.1"), "<missing>");
  EXPECT_EQ(ValueOf("TypeLib\\{B2F62E21-F0DF-46C1-A547-456C1672E3B5}\\1.0"), "<missing>");
  // The suite's later tests need the control registered again.
  ASSERT_TRUE(Regsvr32(false));
}

}  // namespace
