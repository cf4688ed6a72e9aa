// Script hosts pass variables by reference (VBScript: `ra.initCard pin, t`
// gives VT_BYREF|VT_BSTR and VT_BYREF|VT_I4). Every member with arguments
// does through IDispatch with referenced arguments exactly what it does with
// the values themselves.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/raprint/tests/sarvex_test_support.h"

namespace {

using namespace sarvex_testing;

// The one card type that SetUp registers the fake vendor under, so every member taking a card type
// reaches that vendor.
constexpr int kCardType = 7;

// One script argument: a string or a number.
struct Argument {
  // A non-null text makes this a string argument; a null text means the argument is number.
  const wchar_t* text;
  LONG number;
};
// N leaves text null, which Run reads as a VT_I4 argument.
Argument S(const wchar_t* text) { return {text, 0}; }
Argument N(LONG number) { return {nullptr, number}; }

// One dispatch member under test: its test name, DISPID, method or property-put flag, and its
// arguments in script order.
struct MemberCase {
  const char* name;
  DISPID id;
  WORD flags;
  std::vector<Argument> arguments;
};

// ActsAsWithTheValues runs each entry twice, once by value and once by reference.
const MemberCase kMembers[] = {
    {"printMsg", 1, DISPATCH_METHOD, {N(10), N(20), S(L"text")}},
    {"docName", 6, DISPATCH_PROPERTYPUT, {S(L"RA job")}},
    {"printEncryptedMsg", 8, DISPATCH_METHOD, {N(1), N(2), S(L"title"), S(L"not encrypted")}},
    {"randompin", 9, DISPATCH_METHOD, {S(L"old"), N(kCardType)}},
    {"printRandomPin", 10, DISPATCH_METHOD, {N(1), N(2)}},
    {"makeVOZEEnvelop", 13, DISPATCH_METHOD, {S(L"R1"), S(L"A1"), S(L"C1")}},
    {"EnvelopDataIN", 14, DISPATCH_PROPERTYPUT, {S(L"envelope")}},
    {"makeVEVI2NumEnvelop", 15, DISPATCH_METHOD, {S(L"R"), S(L"A"), S(L"N"), S(L"IC"), S(L"CA"), S(L"2009-06-29")}},
    {"makeICBCICEnvelop", 16, DISPATCH_METHOD, {S(L"IC"), S(L"G"), S(L"N"), S(L"2009-06-29"), S(L"D")}},
    {"initCardWithMediaID", 17, DISPATCH_METHOD, {S(L"12345678"), S(L"M1"), N(kCardType)}},
    {"renewPin", 18, DISPATCH_METHOD, {S(L"UNLOCK"), N(3)}},
    {"ProviderName", 19, DISPATCH_PROPERTYPUT, {S(L"provider.dll")}},
    {"checkDriver", 21, DISPATCH_METHOD, {N(kCardType)}},
    {"checkCSP", 22, DISPATCH_METHOD, {N(kCardType)}},
    {"checkDevice", 23, DISPATCH_METHOD, {N(kCardType)}},
    {"getDeviceID", 24, DISPATCH_METHOD, {N(kCardType), S(L"CN=Token User")}},
    {"getCSPName", 25, DISPATCH_METHOD, {N(kCardType), S(L"CN=Token User")}},
    {"CSPName", 27, DISPATCH_METHOD, {N(kCardType)}},
    {"getMediaID", 28, DISPATCH_METHOD, {N(kCardType)}},
    {"getMediaIDCounts", 29, DISPATCH_METHOD, {N(kCardType)}},
    {"initCard", 30, DISPATCH_METHOD, {S(L"123456"), N(kCardType)}},
    {"randomPinWithMediaID", 31, DISPATCH_METHOD, {S(L"old"), S(L"M1"), N(kCardType)}},
    {"checkDriverEdition", 32, DISPATCH_METHOD, {N(kCardType)}},
};

// What a call left: its answer, its result as text, errorNo, the boxes
// shown and the vendor library's calls without the random PINs.
struct Outcome {
  HRESULT hr = E_FAIL;
  std::string result;
  LONG error = 0;
  size_t boxes = 0;
  size_t vendorCalls = 0;
  // The by-value and by-reference runs count as the same only when every field matches.
  bool operator==(const Outcome& other) const {
    return hr == other.hr && result == other.result && error == other.error && boxes == other.boxes &&
           vendorCalls == other.vendorCalls;
  }
};

// Lets gtest print an Outcome when an EXPECT_EQ fails.
void PrintTo(const Outcome& o, std::ostream* out) {
  *out << "hr=" << std::hex << o.hr << std::dec << " result=" << o.result << " errorNo=" << o.error
       << " boxes=" << o.boxes << " vendorCalls=" << o.vendorCalls;
}

// Each test gets a registered control from WithRegisteredControl and a single fake vendor under
// kCardType.
class ByReference : public WithRegisteredControl<::testing::TestWithParam<MemberCase>> {
 protected:
  void SetUp() override {
    SetVendors({{"Vendor", kCardType, BinPath("card_vendor_a.dll"), BinPath("card_vendor_a.dll"), "2.0.1"}});
  }

  // Clears the vendor's answers and the recorded boxes first, so both runs of a member start from
  // the same state.
  Outcome Run(bool byReference) {
    ClearAnswers("CARD_VENDOR_A");
    boxes_.Clear();
    zel::ComPtr<Ictl4RA> control = NewControl();
    // texts and numbers hold the storage that the by-reference VARIANTs point into, so they must
    // outlive the Invoke call.
    std::vector<VARIANT> values(GetParam().arguments.size());
    std::vector<BSTR> texts(values.size(), nullptr);
    std::vector<LONG> numbers(values.size(), 0);
    std::vector<VARIANT> passed(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
      const Argument& argument = GetParam().arguments[i];
      VariantInit(&passed[i]);
      if (argument.text) {
        texts[i] = SysAllocString(argument.text);
        passed[i].vt = byReference ? VT_BYREF | VT_BSTR : VT_BSTR;
        if (byReference) passed[i].pbstrVal = &texts[i]; else passed[i].bstrVal = texts[i];
      } else {
        numbers[i] = argument.number;
        passed[i].vt = byReference ? VT_BYREF | VT_I4 : VT_I4;
        if (byReference) passed[i].plVal = &numbers[i]; else passed[i].lVal = numbers[i];
      }
    }
    // IDispatch expects arguments last-first, so the script-order list is reversed, e.g.
    // printMsg(10, 20, "text") is passed as "text", 20, 10.
    std::reverse(passed.begin(), passed.end());
    // A property put must name its single argument DISPID_PROPERTYPUT; method calls pass no named
    // arguments.
    DISPID named = DISPID_PROPERTYPUT;
    const bool put = GetParam().flags == DISPATCH_PROPERTYPUT;
    DISPPARAMS params = {passed.data(), put ? &named : nullptr, static_cast<UINT>(passed.size()), put ? 1u : 0u};
    VARIANT result;
    VariantInit(&result);
    Outcome outcome;
    outcome.hr = control->Invoke(GetParam().id, IID_NULL, 0, GetParam().flags, &params, &result, nullptr, nullptr);
    // Only string and 32-bit integer results are kept; any other result type leaves result empty
    // in both runs.
    if (result.vt == VT_BSTR) outcome.result = ToText(result.bstrVal);
    if (result.vt == VT_I4) outcome.result = std::to_string(result.lVal);
    VariantClear(&result);
    // The BSTRs are freed only after Invoke, because by-reference arguments point at them during
    // the call.
    for (BSTR text : texts) SysFreeString(text);
    outcome.error = ErrorNo(control.Get());
    outcome.boxes = boxes_.Seen().size();
    const std::string calls = Calls("CARD_VENDOR_A");
    // Only the number of ';' in the call record is compared, not its text.
    outcome.vendorCalls = static_cast<size_t>(std::count(calls.begin(), calls.end(), ';'));
    return outcome;
  }

  // Records the message boxes shown during a run; Run clears it before each call.
  MessageBoxCloser boxes_;
};

// The by-value run sets the expected Outcome, and the by-reference run must match it field for
// field.
TEST_P(ByReference, ActsAsWithTheValues) {
  const Outcome byValue = Run(false);
  EXPECT_EQ(Run(true), byValue);
}

// Names each instance after its member, e.g. Members/ByReference.ActsAsWithTheValues/initCard.
INSTANTIATE_TEST_SUITE_P(Members, ByReference, ::testing::ValuesIn(kMembers),
                         [](const auto& info) { return std::string(info.param.name); });

// The values arrive: a referenced card type and certificate name select
// the vendor and reach its library.
TEST_F(ByReference, ReferencedValuesReachTheVendor) {
  zel::ComPtr<Ictl4RA> control = NewControl();
  LONG cardType = kCardType;
  zel::UniqueBstr dn(SysAllocString(L"CN=Token User"));
  BSTR name = dn.Get();
  // getDeviceID (DISPID 24) takes the card type and then the certificate name; reversed,
  // arguments[0] is the name and arguments[1] the card type.
  VARIANT arguments[2];
  VariantInit(&arguments[0]);
  VariantInit(&arguments[1]);
  arguments[0].vt = VT_BYREF | VT_BSTR;
  arguments[0].pbstrVal = &name;
  arguments[1].vt = VT_BYREF | VT_I4;
  arguments[1].plVal = &cardType;
  // No named arguments, as for any method call.
  DISPPARAMS params = {arguments, nullptr, 2, 0};
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(control->Invoke(24, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
  ASSERT_EQ(result.vt, VT_BSTR);
  // The answer contains the certificate name, which shows the referenced BSTR reached the vendor
  // library.
  EXPECT_EQ(ToText(result.bstrVal), "SN-CN=Token User");
  VariantClear(&result);
}

}  // namespace
