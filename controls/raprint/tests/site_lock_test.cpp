// The control's site lock: on a page outside the test sites every member
// fails with E_ACCESSDENIED before it does anything (no message box, no
// vendor call, no state change); on an allowed page it works as before.
#include <windows.h>
#include <objsafe.h>
#include <ocidl.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/raprint/tests/sarvex_test_support.h"
#include "testing/shell_windows/shell_windows_standin.h"

namespace {

using namespace sarvex_testing;

// Matches the ZELMID of the vendor entry SetUp writes, so members that take a card type reach that
// vendor.
constexpr int kCardType = 7;

struct PageCase {
  const char* name;
  const char* url;  // nullptr: the page's address cannot be read
  bool allowed;
};

// Only the https page on the host bank.example is allowed. The rows refuse another host, that host
// as the start of another, that host inside a path, plain http and an unreadable address.
const PageCase kPages[] = {
    {"BankPage", "https://bank.example/ra/", true},
    {"OtherSite", "https://evil.test/ra/", false},
    {"LookAlikeSuffix", "https://bank.example.evil.test/", false},
    {"HostInPath", "https://evil.test/bank.example", false},
    {"PlainHttp", "http://bank.example/ra/", false},
    {"MissingUrl", nullptr, false},
};

// Calls a member with a text result and frees the text.
template <typename Call>
HRESULT WithText(Call call) {
  // The text is freed whatever the call returns; SysFreeString does nothing with null.
  BSTR text = nullptr;
  const HRESULT hr = call(&text);
  SysFreeString(text);
  return hr;
}

// Every member with arguments that would make it act: call a vendor, show
// a box or change the control's state.
using Member = std::function<HRESULT(Ictl4RA*)>;

// The Bstr objects are static, so the BSTRs the lambdas capture by value stay valid after this
// returns and through every later call.
std::vector<Member> EveryMember() {
  static const Bstr pin(L"12345678"), text(L"text"), id(L"MEDIA"), dn(L"CN=Token User");
  BSTR p = pin.Get(), t = text.Get(), m = id.Get(), d = dn.Get();
  // Property gets and puts are listed as well as methods.
  return {
      [=](Ictl4RA* c) { return c->printMsg(1, 1, t); },
      [](Ictl4RA* c) { return c->startPrint(); },
      [](Ictl4RA* c) { return c->endPrint(); },
      [](Ictl4RA* c) { return c->setPageSize(100, 100); },
      [=](Ictl4RA* c) { return c->put_docName(t); },
      [](Ictl4RA* c) { LONG n = 0; return c->get_errorNo(&n); },
      [=](Ictl4RA* c) { return c->printEncryptedMsg(1, 1, t, t); },
      [=](Ictl4RA* c) { return c->randompin(p, kCardType); },
      [](Ictl4RA* c) { return c->printRandomPin(1, 1); },
      [](Ictl4RA* c) { return WithText([&](BSTR* v) { return c->get_Version(v); }); },
      [](Ictl4RA* c) { return c->printEnvelopToLP(); },
      [=](Ictl4RA* c) { return c->makeVOZEEnvelop(t, t, t); },
      [=](Ictl4RA* c) { return c->put_EnvelopDataIN(t); },
      [=](Ictl4RA* c) { return c->makeVEVI2NumEnvelop(t, t, t, t, t, t); },
      [=](Ictl4RA* c) { return c->makeICBCICEnvelop(t, t, t, t, t); },
      [=](Ictl4RA* c) { return c->initCardWithMediaID(p, m, kCardType); },
      [=](Ictl4RA* c) { return c->renewPin(p, 0); },
      [=](Ictl4RA* c) { return c->put_ProviderName(t); },
      [](Ictl4RA* c) { return WithText([&](BSTR* v) { return c->getAllMediaID(v); }); },
      [](Ictl4RA* c) { LONG n = 0; return c->checkDriver(kCardType, &n); },
      [](Ictl4RA* c) { LONG n = 0; return c->checkCSP(kCardType, &n); },
      [](Ictl4RA* c) { LONG n = 0; return c->checkDevice(kCardType, &n); },
      [=](Ictl4RA* c) { return WithText([&](BSTR* v) { return c->getDeviceID(kCardType, d, v); }); },
      [=](Ictl4RA* c) { return WithText([&](BSTR* v) { return c->getCSPName(kCardType, d, v); }); },
      [](Ictl4RA* c) { LONG n = 0; return c->getAllMediaIDCounts(&n); },
      [](Ictl4RA* c) { return WithText([&](BSTR* v) { return c->CSPName(kCardType, v); }); },
      [](Ictl4RA* c) { return WithText([&](BSTR* v) { return c->getMediaID(kCardType, v); }); },
      [](Ictl4RA* c) { LONG n = 0; return c->getMediaIDCounts(kCardType, &n); },
      [=](Ictl4RA* c) { return c->initCard(p, kCardType); },
      [=](Ictl4RA* c) { return c->randomPinWithMediaID(p, m, kCardType); },
      [](Ictl4RA* c) { return WithText([&](BSTR* v) { return c->checkDriverEdition(kCardType, v); }); },
  };
}

// Each test starts from cleared answers, one vendor, a single shell window whose address is the
// row's url, and a new control not yet placed on any site.
class SiteLock : public WithRegisteredControl<::testing::TestWithParam<PageCase>> {
 protected:
  void SetUp() override {
    ClearAnswers("CARD_VENDOR_A");
    SetVendors({{"Vendor", kCardType, BinPath("card_vendor_a.dll"), BinPath("card_vendor_a.dll"), "2.0.1"}});
    StandIn_Reset();
    window_ = StandIn_AddWindow("");
    StandIn_SetUrl(window_, -1, GetParam().url);
    control_ = NewControl();
    ASSERT_TRUE(control_);
  }

  // What every checked call must return on this row's page.
  HRESULT Expected() const { return GetParam().allowed ? S_OK : E_ACCESSDENIED; }

  int window_ = -1;
  // Closes and records any box the control raises during the whole test.
  MessageBoxCloser boxes_;
  zel::ComPtr<Ictl4RA> control_;
};

// On the allowed page the members act as the other tests show.
class RefusedPage : public SiteLock {};

// The control is placed on the window through IObjectWithSite. Every member, the name lookup and
// an Invoke of DISPID 7, errorNo's id, must then be refused.
TEST_P(RefusedPage, ReachesNoMember) {
  zel::ComPtr<IObjectWithSite> withSite;
  ASSERT_EQ(control_->QueryInterface(IID_IObjectWithSite, zel::ReceiveAs(withSite)), S_OK);
  ASSERT_EQ(withSite->SetSite(StandIn_ServiceSite(window_)), S_OK);
  for (const Member& member : EveryMember()) EXPECT_EQ(member(control_.Get()), E_ACCESSDENIED);
  LPOLESTR names[] = {const_cast<LPOLESTR>(L"errorNo")};
  DISPID id = 0;
  EXPECT_EQ(control_->GetIDsOfNames(IID_NULL, names, 1, 0, &id), E_ACCESSDENIED);
  DISPPARAMS noArguments = {};
  EXPECT_EQ(control_->Invoke(7, IID_NULL, 0, DISPATCH_PROPERTYGET, &noArguments, nullptr, nullptr, nullptr),
            E_ACCESSDENIED);
  // Nothing ran: no box was seen and the vendor's call log stays empty.
  EXPECT_TRUE(boxes_.Seen().empty());
  EXPECT_EQ(Calls("CARD_VENDOR_A"), "");
  // Taken off the page, the control shows no trace of the refused calls:
  // the refused docName was not kept.
  ASSERT_EQ(withSite->SetSite(nullptr), S_OK);
  // Once off the page the control works again: the number is still 0, and startPrint fails with -9
  // because no document name was stored.
  EXPECT_EQ(ErrorNo(control_.Get()), 0);
  EXPECT_EQ(control_->startPrint(), S_FALSE);
  EXPECT_EQ(ErrorNo(control_.Get()), -9);
}

// Here the page comes through IOleClientSite rather than IObjectWithSite. The safety options,
// errorNo and Version all follow the page's verdict.
TEST_P(SiteLock, TheSafetyAnswerFollowsThePage) {
  zel::ComPtr<IOleObject> object;
  ASSERT_EQ(control_->QueryInterface(IID_IOleObject, zel::ReceiveAs(object)), S_OK);
  zel::ComPtr<IOleClientSite> clientSite;
  ASSERT_EQ(StandIn_ClientSite(window_)->QueryInterface(IID_IOleClientSite, zel::ReceiveAs(clientSite)), S_OK);
  ASSERT_EQ(object->SetClientSite(clientSite.Get()), S_OK);
  zel::ComPtr<IObjectSafety> safety;
  ASSERT_EQ(control_->QueryInterface(IID_IObjectSafety, zel::ReceiveAs(safety)), S_OK);
  EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 3, 3), Expected());
  // enabled starts at 99, so the 0 on refused pages shows that the control wrote it.
  DWORD supported = 0, enabled = 99;
  EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), Expected());
  EXPECT_EQ(enabled, GetParam().allowed ? 3u : 0u);
  LONG number = -1;
  EXPECT_EQ(control_->get_errorNo(&number), Expected());
  BSTR version = nullptr;
  EXPECT_EQ(control_->get_Version(&version), Expected());
  // A refused get_Version leaves the text null.
  EXPECT_EQ(ToText(version), GetParam().allowed ? "Version:1.0.0.9 Build:200906291330" : "<null>");
  SysFreeString(version);
  // Detaching the client site takes the control off the page before the test ends.
  ASSERT_EQ(object->SetClientSite(nullptr), S_OK);
}

// Names each instance after its row, so the names in kPages must be valid test names.
std::string TestName(const ::testing::TestParamInfo<PageCase>& info) { return info.param.name; }

// Picks the refused rows for RefusedPage, which never runs the allowed one.
std::vector<PageCase> RefusedPages() {
  std::vector<PageCase> refused;
  for (const PageCase& page : kPages) {
    if (!page.allowed) refused.push_back(page);
  }
  return refused;
}

// SiteLock runs for every page, allowed and refused.
INSTANTIATE_TEST_SUITE_P(Pages, SiteLock, ::testing::ValuesIn(kPages), TestName);
INSTANTIATE_TEST_SUITE_P(Pages, RefusedPage, ::testing::ValuesIn(RefusedPages()), TestName);

}  // namespace
