// The site lock of the Store object and the drawn control: placed on a
// page through the stand-in browser's sites, each serves the test sites
// (bank.example and its subdomains over https) and refuses every other
// page before it does anything.
#include <windows.h>
#include <objbase.h>
#include <objsafe.h>
#include <ocidl.h>

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "common/com/com_ptr.h"
#include "common/win/unique_handle.h"
#include "controls/certstore/pellum.h"
#include "controls/certstore/tests/pellum_test_support.h"
#include "testing/shell_windows/shell_windows_standin.h"

namespace {

// The store that the suite fills with one certificate. An allowed page that opens it therefore
// finds a one-entry list.
constexpr wchar_t kSiteStore[] = L"ZelSiteTest";
// The registry path under HKEY_CURRENT_USER that StoreOpen checks is never created by opening an
// unknown store name.
constexpr char kInventedStoreKey[] = "Software\\Microsoft\\SystemCertificates\\ZelInventedStore";

// The name becomes part of the test name, and allowed sets whether every call should succeed or be
// refused with E_ACCESSDENIED.
struct PageCase {
  const char* name;
  const char* url;  // nullptr: the page's address cannot be read
  bool allowed;
};

// Only the first two pages are served. The refused ones cover another host, the served host as a
// suffix, the served host only in the path, plain http, and a userinfo part whose real host is
// evil.test.
const PageCase kPages[] = {
    {"BankPage", "https://bank.example/ra/index.html", true},
    {"Subdomain", "https://www.bank.example/certs", true},
    {"OtherSite", "https://evil.test/", false},
    {"LookAlikeSuffix", "https://bank.example.evil.test/", false},
    {"HostInPath", "https://evil.test/bank.example", false},
    {"PlainHttp", "http://bank.example/", false},
    {"Userinfo", "https://bank.example@evil.test/", false},
    {"MissingUrl", nullptr, false},
};

// The two ways a browser tells an object its page.
enum class SiteKind { kClientSite, kServiceSite };

IUnknown* SiteOf(SiteKind kind, int window) {
  return kind == SiteKind::kClientSite ? StandIn_ClientSite(window) : StandIn_ServiceSite(window);
}

using pellum_testing::Variant;

// Only reports whether the key can be opened for reading; UniqueRegKey closes it on return.
bool UserKeyExists(const char* path) {
  zel::UniqueRegKey key;
  return RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, key.Receive()) == ERROR_SUCCESS;
}

class SiteLock : public ::testing::TestWithParam<std::tuple<PageCase, SiteKind>> {
 protected:
  // COM, registration and the filled store are set up once for every case in the suite. Each test
  // makes its own Store object in SetUp.
  static void SetUpTestSuite() {
    CoInitialize(nullptr);
    ASSERT_TRUE(pellum_testing::Regsvr32(false));
    pellum_testing::FillUserStore(kSiteStore, {{"leaf_quorvix.der", nullptr}});
  }
  static void TearDownTestSuite() { CoUninitialize(); }

  void SetUp() override {
    StandIn_Reset();
    window_ = StandIn_AddWindow("");
    StandIn_SetUrl(window_, -1, Page().url);
    ASSERT_EQ(CoCreateInstance(CLSID_Store, nullptr, CLSCTX_INPROC_SERVER, IID_IStore, zel::ReceiveAs(store_)), S_OK);
  }

  const PageCase& Page() const { return std::get<0>(GetParam()); }
  IUnknown* Site() const { return SiteOf(std::get<1>(GetParam()), window_); }
  // A refused page expects E_ACCESSDENIED from every scripted member, and an allowed page expects
  // S_OK.
  HRESULT Expected() const { return Page().allowed ? S_OK : E_ACCESSDENIED; }

  // SetSite succeeds even on a refused page; the refusal shows only in the calls that follow.
  void PlaceStore() {
    zel::ComPtr<IObjectWithSite> withSite;
    ASSERT_EQ(store_->QueryInterface(IID_IObjectWithSite, zel::ReceiveAs(withSite)), S_OK);
    ASSERT_EQ(withSite->SetSite(Site()), S_OK);
  }

  // The store's answer to the safety question, and the options it enabled.
  HRESULT SafetyOf(IUnknown* object, DWORD& enabled) {
    zel::ComPtr<IObjectSafety> safety;
    // The missing interface is reported as E_NOINTERFACE, so it cannot be mistaken for the site
    // lock's answer.
    if (FAILED(object->QueryInterface(IID_IObjectSafety, zel::ReceiveAs(safety)))) return E_NOINTERFACE;
    DWORD supported = 0;
    return safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled);
  }

  int window_ = -1;
  zel::ComPtr<IStore> store_;
};

TEST_P(SiteLock, StoreServesOnlyTheAllowedPages) {
  PlaceStore();
  // 99 is neither expected value, so the next check proves the call wrote enabled: 3 on an allowed
  // page, 0 on a refused one.
  DWORD enabled = 99;
  EXPECT_EQ(SafetyOf(store_.Get(), enabled), Expected());
  EXPECT_EQ(enabled, Page().allowed ? 3u : 0u);

  zel::UniqueBstr name(SysAllocString(L"onReg"));
  EXPECT_EQ(store_->put_WhenRegCert(name.Get()), Expected());
  EXPECT_EQ(store_->put_WhenUnRegCert(name.Get()), Expected());
  EXPECT_EQ(store_->Open(Variant(kSiteStore).v), Expected());
  Variant found, certificate;
  // Find type 0 with an empty parameter lists everything. On a refused page the output stays
  // VT_EMPTY instead of becoming an array.
  EXPECT_EQ(store_->FindCertificateInStore(0, Variant().v, &found.v), Expected());
  EXPECT_EQ(found.v.vt, Page().allowed ? VT_ARRAY | VT_VARIANT : VT_EMPTY);
  EXPECT_EQ(store_->GetCertificate(Variant(LONG{0}).v, &certificate.v), Expected());
  EXPECT_EQ(certificate.v.vt, Page().allowed ? VT_BSTR : VT_EMPTY);

  LPOLESTR names[] = {const_cast<LPOLESTR>(L"Open")};
  DISPID id = 0;
  // Even name lookup is refused, so a refused page gets no dispatch ids.
  EXPECT_EQ(store_->GetIDsOfNames(IID_NULL, names, 1, 0, &id), Expected());
  DISPPARAMS noArguments = {};
  Variant result;
  // Dispatch id 5 with no arguments: an allowed page gets past the lock and fails the argument
  // count check. This shows the lock is checked before arguments, because a refused page gets
  // E_ACCESSDENIED instead.
  EXPECT_EQ(store_->Invoke(5, IID_NULL, 0, DISPATCH_METHOD, &noArguments, &result.v, nullptr, nullptr),
            Page().allowed ? DISP_E_BADPARAMCOUNT : E_ACCESSDENIED);
}

// The drawn control takes its page through IOleObject::SetClientSite for a client site, or through
// IObjectWithSite for a service site.
TEST_P(SiteLock, ControlServesOnlyTheAllowedPages) {
  zel::ComPtr<IDispatch> control;
  ASSERT_EQ(CoCreateInstance(CLSID_zelQWCOM11, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             zel::ReceiveAs(control)),
            S_OK);
  if (std::get<1>(GetParam()) == SiteKind::kClientSite) {
    zel::ComPtr<IOleObject> object;
    ASSERT_EQ(control->QueryInterface(IID_IOleObject, zel::ReceiveAs(object)), S_OK);
    zel::ComPtr<IOleClientSite> clientSite;
    ASSERT_EQ(Site()->QueryInterface(IID_IOleClientSite, zel::ReceiveAs(clientSite)), S_OK);
    ASSERT_EQ(object->SetClientSite(clientSite.Get()), S_OK);
  } else {
    zel::ComPtr<IObjectWithSite> withSite;
    ASSERT_EQ(control->QueryInterface(IID_IObjectWithSite, zel::ReceiveAs(withSite)), S_OK);
    ASSERT_EQ(withSite->SetSite(Site()), S_OK);
  }
  DWORD enabled = 99;
  EXPECT_EQ(SafetyOf(control.Get(), enabled), Expected());
  EXPECT_EQ(enabled, Page().allowed ? 3u : 0u);
  DISPPARAMS noArguments = {};
  // On an allowed page the call passes the lock and the dispatcher answers DISP_E_MEMBERNOTFOUND
  // for id 1. A refused page is stopped first with E_ACCESSDENIED.
  EXPECT_EQ(control->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &noArguments, nullptr, nullptr, nullptr),
            Page().allowed ? DISP_E_MEMBERNOTFOUND : E_ACCESSDENIED);
}

// Gives names such as "Userinfo_ClientSite" or "BankPage_Services"; gtest needs each name to be
// unique and made of letters, digits and underscores.
std::string TestName(const ::testing::TestParamInfo<std::tuple<PageCase, SiteKind>>& info) {
  return std::string(std::get<0>(info.param).name) +
         (std::get<1>(info.param) == SiteKind::kClientSite ? "_ClientSite" : "_Services");
}

// 8 pages times 2 site kinds gives 16 instances of each SiteLock test.
INSTANTIATE_TEST_SUITE_P(Pages, SiteLock,
                         ::testing::Combine(::testing::ValuesIn(kPages),
                                            ::testing::Values(SiteKind::kClientSite, SiteKind::kServiceSite)),
                         TestName);

// A refused page changed nothing: taken off it, the store has no store
// open and no search result.
class RefusedPage : public SiteLock {};

// After the refused Open, the site is removed. With no site, FindCertificateInStore succeeds but
// finds nothing, which shows that no store was left open.
TEST_P(RefusedPage, LeavesTheStoreUntouched) {
  PlaceStore();
  EXPECT_EQ(store_->Open(Variant(kSiteStore).v), E_ACCESSDENIED);
  zel::ComPtr<IObjectWithSite> withSite;
  ASSERT_EQ(store_->QueryInterface(IID_IObjectWithSite, zel::ReceiveAs(withSite)), S_OK);
  ASSERT_EQ(withSite->SetSite(nullptr), S_OK);
  Variant found;
  EXPECT_EQ(store_->FindCertificateInStore(0, Variant().v, &found.v), S_OK);
  EXPECT_EQ(found.v.vt, VT_EMPTY);
}

// Keeps the six refused pages from kPages, so this suite runs 12 cases.
std::vector<PageCase> RefusedPages() {
  std::vector<PageCase> refused;
  for (const PageCase& page : kPages) {
    if (!page.allowed) refused.push_back(page);
  }
  return refused;
}

INSTANTIATE_TEST_SUITE_P(Pages, RefusedPage,
                         ::testing::Combine(::testing::ValuesIn(RefusedPages()),
                                            ::testing::Values(SiteKind::kClientSite, SiteKind::kServiceSite)),
                         TestName);

// A site that is no web page (a script host's) serves as no site does.
TEST(SiteLockHosts, AScriptHostSiteIsNoPage) {
  // Not a fixture, so the test sets up COM, registration and the store itself.
  CoInitialize(nullptr);
  ASSERT_TRUE(pellum_testing::Regsvr32(false));
  pellum_testing::FillUserStore(kSiteStore, {{"leaf_quorvix.der", nullptr}});
  {
    zel::ComPtr<IStore> store;
    ASSERT_EQ(CoCreateInstance(CLSID_Store, nullptr, CLSCTX_INPROC_SERVER, IID_IStore, zel::ReceiveAs(store)), S_OK);
    zel::ComPtr<IObjectWithSite> withSite;
    ASSERT_EQ(store->QueryInterface(IID_IObjectWithSite, zel::ReceiveAs(withSite)), S_OK);
    // Any object that is neither a client site nor a service provider.
    zel::ComPtr<IUnknown> hostSite;
    // A second Store object serves as the site because it is neither a client site nor a service
    // provider.
    ASSERT_EQ(CoCreateInstance(CLSID_Store, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, zel::ReceiveAs(hostSite)),
              S_OK);
    ASSERT_EQ(withSite->SetSite(hostSite.Get()), S_OK);
    zel::ComPtr<IUnknown> back;
    EXPECT_EQ(withSite->GetSite(IID_IUnknown, zel::ReceiveAs(back)), S_OK);
    // Open succeeds, just as it does with no site at all.
    EXPECT_EQ(store->Open(Variant(kSiteStore).v), S_OK);
    // The site is cleared inside the block so that every reference is released before
    // CoUninitialize.
    ASSERT_EQ(withSite->SetSite(nullptr), S_OK);
  }
  CoUninitialize();
}

// Only stores the user has can be opened: a page cannot leave a new store
// key behind.
TEST(StoreOpen, OpensExistingStoresOnly) {
  CoInitialize(nullptr);
  ASSERT_TRUE(pellum_testing::Regsvr32(false));
  pellum_testing::FillUserStore(kSiteStore, {{"leaf_quorvix.der", nullptr}});
  {
    zel::ComPtr<IStore> store;
    ASSERT_EQ(CoCreateInstance(CLSID_Store, nullptr, CLSCTX_INPROC_SERVER, IID_IStore, zel::ReceiveAs(store)), S_OK);
    // Removes any key left by an earlier run, so the check after Open sees only what this Open
    // did.
    RegDeleteKeyA(HKEY_CURRENT_USER, kInventedStoreKey);
    EXPECT_EQ(store->Open(Variant(L"ZelInventedStore").v), S_FALSE);
    EXPECT_FALSE(UserKeyExists(kInventedStoreKey));
    // Under the store root, the name would resolve two levels up to "Software\ZelEscaped". The
    // check shows that no key appears there.
    EXPECT_EQ(store->Open(Variant(L"..\\..\\ZelEscaped").v), S_FALSE);
    EXPECT_FALSE(UserKeyExists("Software\\ZelEscaped"));
    EXPECT_EQ(store->Open(Variant(L"My").v), S_OK);
    EXPECT_EQ(store->Open(Variant(kSiteStore).v), S_OK);
  }
  CoUninitialize();
}

}  // namespace
