// The Store across apartments, and the class information of both Pellum
// classes whatever locale the type library is registered under.
#include <windows.h>
#include <objbase.h>
#include <ocidl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "common/com/com_ptr.h"
#include "common/win/unique_handle.h"
#include "controls/certstore/pellum.h"
#include "controls/certstore/tests/pellum_test_support.h"

namespace {

// Version key of the type library registration; each locale subkey under it holds a win32 subkey
// whose default value is the module path, which the last test rewrites.
constexpr char kTypeLibraryVersionKey[] = "TypeLib\\{1BFA72EF-7937-46F9-A45E-189B0E97B620}\\1.0";

class Apartments : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The suite runs in a single-threaded apartment on the test thread, and Regsvr32 must succeed
    // before any test creates a class.
    CoInitialize(nullptr);
    ASSERT_TRUE(pellum_testing::Regsvr32(false));
  }
  static void TearDownTestSuite() { CoUninitialize(); }
};

// A multithreaded-apartment client calls the Store created in this
// single-threaded apartment through a marshalled pointer.
TEST_F(Apartments, AnMtaClientCallsTheStoreThroughAMarshalledPointer) {
  pellum_testing::FillUserStore(L"ZelMarshalTest", {{"leaf_quorvix.der", nullptr}});
  zel::ComPtr<IStore> store;
  ASSERT_EQ(CoCreateInstance(CLSID_Store, nullptr, CLSCTX_INPROC_SERVER, IID_IStore, zel::ReceiveAs(store)), S_OK);
  zel::ComPtr<IStream> stream;
  // The stream carries the marshalled IStore to the client thread, where
  // CoGetInterfaceAndReleaseStream releases it; that is why the client takes it out of the ComPtr.
  ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IStore, store.Get(), stream.Receive()), S_OK);

  // Results start as failures, so a client that never reaches a call leaves the test failing.
  HRESULT unmarshalled = E_FAIL, opened = E_FAIL, found = E_FAIL;
  VARTYPE resultType = VT_NULL;
  std::atomic<bool> done{false};
  std::thread client([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
      // The inner scope releases the proxy before CoUninitialize, because a proxy must not outlive
      // its apartment.
      zel::ComPtr<IStore> remote;
      unmarshalled = CoGetInterfaceAndReleaseStream(stream.Take(), IID_IStore, zel::ReceiveAs(remote));
      if (SUCCEEDED(unmarshalled)) {
        VARIANT name, none, result;
        VariantInit(&name);
        VariantInit(&none);
        VariantInit(&result);
        name.vt = VT_BSTR;
        name.bstrVal = SysAllocString(L"ZelMarshalTest");
        opened = remote->Open(name);
        // Find type 0 with an empty parameter; the result is expected as a SAFEARRAY of VARIANTs.
        found = remote->FindCertificateInStore(0, none, &result);
        resultType = result.vt;
        VariantClear(&name);
        VariantClear(&result);
      }
    }
    CoUninitialize();
    // Set only after CoUninitialize, so the pump below keeps serving the client's calls, including
    // the final release, until the thread is done.
    done = true;
  });
  // The calls come back to this apartment as window messages.
  pellum_testing::PumpUntil([&] { return done.load(); }, 10000);
  client.join();
  EXPECT_EQ(unmarshalled, S_OK);
  EXPECT_EQ(opened, S_OK);
  EXPECT_EQ(found, S_OK);
  EXPECT_EQ(resultType, VT_ARRAY | VT_VARIANT);
}

// Registered, the library is found for any user locale.
TEST_F(Apartments, TheTypeLibraryLoadsForAnyLocale) {
  // Three locale identifiers and 0; a failing load prints the locale in hex.
  for (LCID locale : {LCID{0x409}, LCID{0x804}, LCID{0x404}, LCID{0}}) {
    zel::ComPtr<ITypeLib> library;
    EXPECT_EQ(LoadRegTypeLib(LIBID_zelQWCOM11Lib, 1, 0, locale, library.Receive()), S_OK) << std::hex << locale;
  }
}

// The type library registered only under a locale the user does not have:
// the class information comes from the module itself.
TEST_F(Apartments, ClassInfoComesFromTheModuleWhenTheLocaleHasNoEntry) {
  const std::string foreign = std::string(kTypeLibraryVersionKey) + "\\404";
  for (const char* locale : {"409", "0"}) {
    const std::string registered = std::string(kTypeLibraryVersionKey) + "\\" + locale;
    // The win32 subkey is deleted first, since RegDeleteKeyA fails on a key that still has
    // subkeys.
    ASSERT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, (registered + "\\win32").c_str()), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, registered.c_str()), ERROR_SUCCESS);
  }
  {
    zel::UniqueRegKey key;
    const std::string path = pellum_testing::PellumPath();
    // Only the 404 entry is recreated, and it points at the module's own path.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, (foreign + "\\win32").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, key.Receive(), nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key.Get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>(path.size() + 1));
  }
  zel::ComPtr<IProvideClassInfo> provider;
  ASSERT_EQ(CoCreateInstance(CLSID_zelQWCOM11, nullptr, CLSCTX_INPROC_SERVER, IID_IProvideClassInfo,
                             zel::ReceiveAs(provider)),
            S_OK);
  zel::ComPtr<ITypeInfo> info;
  EXPECT_EQ(provider->GetClassInfo(info.Receive()), S_OK);
  // Guarded because a failed GetClassInfo only records the failure and leaves info null.
  if (info) {
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
    EXPECT_EQ(attributes->guid, CLSID_zelQWCOM11);
    EXPECT_EQ(attributes->typekind, TKIND_COCLASS);
    info->ReleaseTypeAttr(attributes);
  }
  RegDeleteKeyA(HKEY_CLASSES_ROOT, (foreign + "\\win32").c_str());
  RegDeleteKeyA(HKEY_CLASSES_ROOT, foreign.c_str());
  // Re-registering restores the 409 and 0 entries deleted above, for the tests that follow.
  EXPECT_TRUE(pellum_testing::Regsvr32(false));
}

}  // namespace
