/*
 * Tests the Store object through its COM interfaces against certificates placed in the user's
 * personal store and a test issuer store. They cover listing with token flags, Base64 export by
 * index, subject and issuer search, failed opens and empty results. Arguments passed by reference,
 * object safety without a site, type-library dispatch, aggregation and module unloading are also
 * tested. Every search replaces the list that GetCertificate indexes, so tests search before they
 * export.
 */
#include <windows.h>
#include <objbase.h>
#include <objsafe.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/com/com_ptr.h"
#include "common/win/text.h"
#include "controls/certstore/pellum.h"
#include "controls/certstore/tests/pellum_test_support.h"

namespace {

using pellum_testing::ReadTextFile;
using pellum_testing::TestCertificatePath;

// kFindAny with no parameter lists every certificate in the open store.
constexpr LONG kFindAny = 0;
constexpr LONG kFindSubject = 0x80007;
constexpr LONG kFindIssuer = 0x80004;
constexpr LONG kFindSha1Hash = 0x10000;

// The mixed-case provider name gets flag 0, because only the two exact names count as token
// providers.
const std::vector<pellum_testing::StoreCertificate> kLeaves = {
    {"leaf_quorvix.der", L"Morvane Quorvix CSP For Pruvana v1.0"},
    {"leaf_lindara.der", L"Morvane Lindara CSP For Pruvana v1.0"},
    {"leaf_mixedcase.der", L"Morvane QUORVIX CSP For Pruvana v1.0"},
    {"leaf_nokey.der", nullptr},
    {"leaf_other.der", L"Microsoft Enhanced Cryptographic Provider v1.0"},
};

// Self-signed issuers: each is its own issuer, so an issuer search finds
// it whether the platform compares the issuer string with the issuer (as
// Windows does) or with the subject (as Wine 8 does).
constexpr wchar_t kIssuerStore[] = L"ZelIssuerTest";
const std::vector<pellum_testing::StoreCertificate> kIssuers = {
    {"ca_cn_first.der", nullptr}, {"ca_c_first.der", nullptr}, {"other_ca.der", nullptr}};

using pellum_testing::Variant;

// texts holds each array element as UTF-8; empty tells a VT_EMPTY answer apart from an empty
// array.
struct SearchResult {
  bool empty = false;  // VT_EMPTY rather than an array
  std::vector<std::string> texts;
};

// One registered module and a filled personal store for the whole suite.
class StoreObject : public ::testing::Test {
 protected:
  // Runs once for the suite. Each test then gets a fresh Store object created through the
  // registered ProgID.
  static void SetUpTestSuite() {
    CoInitialize(nullptr);
    ASSERT_TRUE(pellum_testing::Regsvr32(false));
    pellum_testing::FillUserStore(L"My", kLeaves);
    pellum_testing::FillUserStore(kIssuerStore, kIssuers);
  }
  static void TearDownTestSuite() { CoUninitialize(); }

  void SetUp() override {
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(L"zelQWCOM11.Store", &clsid), S_OK);
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IStore, zel::ReceiveAs(store_)), S_OK);
  }

  HRESULT Open(const wchar_t* name) {
    Variant argument(name);
    return store_->Open(argument.v);
  }

  // A null parameter leaves the argument VT_EMPTY. Every search, even one with no match, must
  // return S_OK.
  SearchResult Find(LONG type, const wchar_t* parameter = nullptr) {
    Variant argument;
    if (parameter) {
      argument.v.vt = VT_BSTR;
      argument.v.bstrVal = SysAllocString(parameter);
    }
    Variant out;
    EXPECT_EQ(store_->FindCertificateInStore(type, argument.v, &out.v), S_OK);
    SearchResult result;
    result.empty = out.v.vt == VT_EMPTY;
    if (out.v.vt != (VT_ARRAY | VT_VARIANT)) return result;
    LONG upper = -1;
    // If the bound cannot be read, upper stays -1 and the loop adds nothing.
    SafeArrayGetUBound(out.v.parray, 1, &upper);
    for (LONG i = 0; i <= upper; ++i) {
      Variant element;
      SafeArrayGetElement(out.v.parray, &i, &element.v);
      // A non-string element is recorded as a marker instead of being skipped, so a comparison
      // fails visibly.
      result.texts.push_back(element.v.vt == VT_BSTR ? zel::FromWide(element.v.bstrVal) : "<not a string>");
    }
    return result;
  }

  std::string Export(const VARIANT& index) {
    Variant out;
    EXPECT_EQ(store_->GetCertificate(index, &out.v), S_OK);
    return out.v.vt == VT_BSTR ? zel::FromWide(out.v.bstrVal) : "<not a string>";
  }
  // Wraps the number in a VT_I4 variant so tests can also pass other variant types through the
  // first overload.
  std::string Export(LONG index) { return Export(Variant(index).v); }

  zel::ComPtr<IStore> store_;
};

TEST_F(StoreObject, ListsEveryCertificateWithItsTokenFlag) {
  ASSERT_EQ(Open(L"My"), S_OK);
  const SearchResult result = Find(kFindAny);
  std::map<std::string, int> seen;
  for (const std::string& text : result.texts) ++seen[text];
  // Counting into a map ignores store order and still catches a duplicate entry.
  EXPECT_EQ(seen, (std::map<std::string, int>{{"1,C=CN, O=Example, CN=Token User", 1},
                                              {"1,C=CN, O=Example, CN=Second Token User", 1},
                                              {"0,C=CN, O=Example, CN=Mixed Case User", 1},
                                              {"0,C=CN, O=Example, CN=Plain User", 1},
                                              {"0,C=CN, O=Example, CN=Other User", 1}}));
}

TEST_F(StoreObject, ExportsEachEntryAsOpensslBase64) {
  ASSERT_EQ(Open(L"My"), S_OK);
  const SearchResult result = Find(kFindAny);
  const std::map<std::string, std::string> files = {
      {"Token User", "leaf_quorvix"}, {"Second Token User", "leaf_lindara"}, {"Mixed Case User", "leaf_mixedcase"},
      {"Plain User", "leaf_nokey"},   {"Other User", "leaf_other"}};
  ASSERT_EQ(result.texts.size(), files.size());
  for (size_t i = 0; i < result.texts.size(); ++i) {
    // Takes everything after "CN=" as the subject that picks the expected .b64 file. This shows
    // that export index i is entry i of the last search.
    const std::string subject = result.texts[i].substr(result.texts[i].find("CN=") + 3);
    EXPECT_EQ(Export(static_cast<LONG>(i)), ReadTextFile(TestCertificatePath(files.at(subject) + ".b64"))) << subject;
  }
}

TEST_F(StoreObject, ReadsOnlyTheFirstCharacterOfATextIndex) {
  ASSERT_EQ(Open(L"My"), S_OK);
  ASSERT_EQ(Find(kFindAny).texts.size(), 5u);
  const std::string third = Export(3);
  // "31" reads only its '3', while "x", "" and a VT_I2 value all fall back to index 0.
  EXPECT_EQ(Export(Variant(L"3").v), third);
  EXPECT_EQ(Export(Variant(L"31").v), third);
  EXPECT_EQ(Export(Variant(L"x").v), Export(0));
  EXPECT_EQ(Export(Variant(L"").v), Export(0));
  Variant small;
  small.v.vt = VT_I2;
  small.v.iVal = 3;
  EXPECT_EQ(Export(small.v), Export(0));
  // The third and first entries differ, so the equalities above cannot pass by accident.
  EXPECT_NE(third, Export(0));
}

// Script hosts pass variables by reference (VBScript: `st.Open s`); every
// member takes their values.
class StoreByReference : public StoreObject {
 protected:
  // Calls the member through IDispatch with the arguments in script order.
  HRESULT Call(DISPID id, std::vector<VARIANT> arguments, VARIANT* result) {
    // DISPPARAMS keeps arguments last-first, so script order is reversed here.
    std::reverse(arguments.begin(), arguments.end());
    DISPPARAMS params = {arguments.data(), nullptr, static_cast<UINT>(arguments.size()), 0};
    return store_->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result, nullptr, nullptr);
  }
  // Points at the caller's variable without owning it, so the reference is never cleared.
  static VARIANT Ref(VARTYPE type, void* value) {
    VARIANT reference;
    VariantInit(&reference);
    reference.vt = VT_BYREF | type;
    reference.byref = value;
    return reference;
  }
};

TEST_F(StoreByReference, OpensSearchesAndExportsWithScriptVariables) {
  zel::UniqueBstr storeName(SysAllocString(L"My"));
  BSTR name = storeName.Get();
  Variant opened;
  // Dispatch id 3 opens the store named by a by-reference BSTR.
  EXPECT_EQ(Call(3, {Ref(VT_BSTR, &name)}, &opened.v), S_OK);
  ASSERT_EQ(Find(kFindAny).texts.size(), 5u);

  LONG findType = kFindSubject;
  zel::UniqueBstr subjectText(SysAllocString(L"Second Token User"));
  BSTR subject = subjectText.Get();
  Variant found;
  // Dispatch id 4 searches by subject; one match gives an array whose upper bound is 0.
  ASSERT_EQ(Call(4, {Ref(VT_I4, &findType), Ref(VT_BSTR, &subject)}, &found.v), S_OK);
  ASSERT_EQ(found.v.vt, VT_ARRAY | VT_VARIANT);
  LONG upper = -1;
  SafeArrayGetUBound(found.v.parray, 1, &upper);
  EXPECT_EQ(upper, 0);
  LONG first = 0;
  Variant entry;
  SafeArrayGetElement(found.v.parray, &first, &entry.v);
  EXPECT_EQ(zel::FromWide(entry.v.bstrVal), "1,C=CN, O=Example, CN=Second Token User");

  // The subject search replaced the list, so everything is listed again before exporting by index.
  ASSERT_EQ(Find(kFindAny).texts.size(), 5u);
  for (LONG i = 0; i < 5; ++i) {
    LONG index = i;
    Variant byNumber, byVariant;
    ASSERT_EQ(Call(5, {Ref(VT_I4, &index)}, &byNumber.v), S_OK);
    Variant inner(i);
    // Each index is passed once as a by-reference VT_I4 and once as a by-reference VARIANT. Both
    // must export the same text as a direct call.
    ASSERT_EQ(Call(5, {Ref(VT_VARIANT, &inner.v)}, &byVariant.v), S_OK);
    EXPECT_EQ(zel::FromWide(byNumber.v.bstrVal), Export(i));
    EXPECT_EQ(zel::FromWide(byVariant.v.bstrVal), Export(i));
  }
}

TEST_F(StoreObject, GivesEmptyTextOutsideTheList) {
  ASSERT_EQ(Open(L"My"), S_OK);
  ASSERT_EQ(Find(kFindAny).texts.size(), 5u);
  // With five entries (0 to 4), index 5, index -1 and "9" all give empty text, but the call still
  // succeeds.
  EXPECT_EQ(Export(5), "");
  EXPECT_EQ(Export(-1), "");
  EXPECT_EQ(Export(Variant(L"9").v), "");
}

TEST_F(StoreObject, KeepsTheOpenStoreWhenTheNameIsNotAString) {
  ASSERT_EQ(Open(L"My"), S_OK);
  // A non-string name and a null BSTR both give S_FALSE and leave "My" open.
  EXPECT_EQ(store_->Open(Variant(5).v), S_FALSE);
  Variant nullName;
  nullName.v.vt = VT_BSTR;
  EXPECT_EQ(store_->Open(nullName.v), S_FALSE);
  EXPECT_EQ(Find(kFindAny).texts.size(), 5u);
}

TEST_F(StoreObject, LeavesNoStoreOpenAfterAFailedOpen) {
  ASSERT_EQ(Open(L"My"), S_OK);
  // No registry key can carry a name this long.
  EXPECT_EQ(Open(std::wstring(300, L'x').c_str()), S_FALSE);
  const SearchResult result = Find(kFindAny);
  // The failed Open closed the earlier store, so the search gives VT_EMPTY.
  EXPECT_TRUE(result.empty);
  EXPECT_TRUE(result.texts.empty());
}

TEST_F(StoreObject, AnswersNoMatchWithEmptyAndForgetsTheOldList) {
  ASSERT_EQ(Open(L"My"), S_OK);
  ASSERT_EQ(Find(kFindAny).texts.size(), 5u);
  const SearchResult result = Find(kFindSubject, L"Nobody At All");
  EXPECT_TRUE(result.empty);
  // A search with no match drops the old five entries, so index 0 exports empty text.
  EXPECT_EQ(Export(0), "");
}

TEST_F(StoreObject, SearchesBySubject) {
  ASSERT_EQ(Open(L"My"), S_OK);
  EXPECT_EQ(Find(kFindSubject, L"Plain User").texts, std::vector<std::string>{"0,C=CN, O=Example, CN=Plain User"});
}

struct IssuerCase {
  const wchar_t* issuer;
  std::vector<std::string> listed;
};

class IssuerSearch : public StoreObject, public ::testing::WithParamInterface<IssuerCase> {};

TEST_P(IssuerSearch, ListsOnlyAnUntrimmedCnMatch) {
  ASSERT_EQ(Open(kIssuerStore), S_OK);
  std::vector<std::string> texts = Find(kFindIssuer, GetParam().issuer).texts;
  // Sorted so the comparison does not depend on store order.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, GetParam().listed);
}

// Both "Root CA" certificates are found by the platform; the one whose
// issuer renders as "C=CN, CN=Root CA" has its CN after a blank.
INSTANTIATE_TEST_SUITE_P(Cases, IssuerSearch,
                         ::testing::Values(IssuerCase{L"Root CA", {"0,CN=Root CA, C=CN"}},
                                           IssuerCase{L"Other CA", {"0,CN=Other CA"}}, IssuerCase{L"Root", {}},
                                           IssuerCase{L"Nobody", {}}));

TEST_F(StoreObject, TakesAnIssuerLongerThanItsField) {
  ASSERT_EQ(Open(kIssuerStore), S_OK);
  // A 300-character issuer finds nothing, and a normal issuer search afterwards still works.
  EXPECT_TRUE(Find(kFindIssuer, std::wstring(300, L'R').c_str()).empty);
  EXPECT_EQ(Find(kFindIssuer, L"Root CA").texts, std::vector<std::string>{"0,CN=Root CA, C=CN"});
}

TEST_F(StoreObject, RefusesFindTypesWhoseParameterIsNotAString) {
  ASSERT_EQ(Open(L"My"), S_OK);
  // A SHA-1 hash search is refused even with a string parameter. Issuer and subject searches are
  // refused without one.
  EXPECT_TRUE(Find(kFindSha1Hash, L"0123456789").empty);
  EXPECT_TRUE(Find(kFindIssuer).empty);
  EXPECT_TRUE(Find(kFindSubject).empty);
}

TEST_F(StoreObject, AnswersOnlyItsOwnInterfaces) {
  zel::ComPtr<IUnknown> unknown;
  EXPECT_EQ(store_->QueryInterface(IID_IDispatch, zel::ReceiveAs(unknown)), S_OK);
  EXPECT_EQ(store_->QueryInterface(IID_IPersist, zel::ReceiveAs(unknown)), E_NOINTERFACE);
  EXPECT_EQ(store_->QueryInterface(IID_IOleObject, zel::ReceiveAs(unknown)), E_NOINTERFACE);
}

// Without a page the object is as safe as its categories say; the answers
// for a page are the site lock's (site_lock_test.cpp).
TEST_F(StoreObject, IsSafeForScriptingWithoutASite) {
  zel::ComPtr<IObjectSafety> safety;
  ASSERT_EQ(store_->QueryInterface(IID_IObjectSafety, zel::ReceiveAs(safety)), S_OK);
  DWORD supported = 0, enabled = 0;
  EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), S_OK);
  // Both options are supported and enabled. A mask with bit 4 is refused with E_FAIL, matching the
  // SetSafetyOptions table.
  EXPECT_EQ(supported, 3u);
  EXPECT_EQ(enabled, 3u);
  EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IPersist, &supported, &enabled), E_NOINTERFACE);
  EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 3, 3), S_OK);
  EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 4, 4), E_FAIL);
}

TEST_F(StoreObject, ServesDispatchFromTheTypeLibrary) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(L"GetCertificate")};
  DISPID id = 0;
  ASSERT_EQ(store_->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
  // 5 is the same dispatch id the site lock test invokes with no arguments.
  EXPECT_EQ(id, 5);
  zel::ComPtr<ITypeInfo> info;
  ASSERT_EQ(store_->GetTypeInfo(0, 0, info.Receive()), S_OK);
  BSTR doc = nullptr;
  ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, nullptr, &doc, nullptr, nullptr), S_OK);
  EXPECT_STREQ(doc, L"IStore Interface");
  SysFreeString(doc);
}

// A controlling object that only counts on the inner object's unknown.
class Outer : public IUnknown {
 public:
  STDMETHODIMP QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
  ULONG refs = 1;
};

TEST_F(StoreObject, CanBeAggregated) {
  Outer outer;
  zel::ComPtr<IUnknown> inner;
  // Aggregation works only when IID_IUnknown is requested.
  ASSERT_EQ(CoCreateInstance(CLSID_Store, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown, zel::ReceiveAs(inner)), S_OK);
  zel::ComPtr<IStore> viaInner;
  ASSERT_EQ(inner->QueryInterface(IID_IStore, zel::ReceiveAs(viaInner)), S_OK);
  // Querying through the inner unknown adds a reference to the outer object, and releasing the
  // result drops it again.
  EXPECT_EQ(outer.refs, 2u);  // the inner object's interfaces count on the outer one
  viaInner.Reset();
  EXPECT_EQ(outer.refs, 1u);
  zel::ComPtr<IStore> refused;
  // Asking for any other interface while aggregating is refused, as COM requires.
  EXPECT_EQ(CoCreateInstance(CLSID_Store, &outer, CLSCTX_INPROC_SERVER, IID_IStore, zel::ReceiveAs(refused)),
            CLASS_E_NOAGGREGATION);
}

TEST_F(StoreObject, KeepsTheModuleLoadedWhileAlive) {
  // The module is already loaded because SetUp created a Store object from it.
  HMODULE module = GetModuleHandleA("Pellum.ocx");
  ASSERT_NE(module, nullptr);
  auto canUnload = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(GetProcAddress(module, "DllCanUnloadNow"));
  ASSERT_NE(canUnload, nullptr);
  // The live store_ keeps DllCanUnloadNow at S_FALSE until it is released.
  EXPECT_EQ(canUnload(), S_FALSE);
  store_.Reset();
  EXPECT_EQ(canUnload(), S_OK);
}

}  // namespace
