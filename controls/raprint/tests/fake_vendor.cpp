/*
 * Provides the functions the rules tests install as vendor library exports. Each function template
 * is instantiated for vendors 0 and 1, so the two vendors have separate exports that record calls
 * into Vendor(N) and answer from it. Vendor(N) is a function-local static shared by all tests, so
 * ResetVendors must run between tests to restore both vendors and the unblock answers to their
 * defaults.
 */
#include "controls/raprint/tests/fake_vendor.h"

#include <algorithm>
#include <cstring>

namespace raprint_testing {
namespace {

// A null pointer is recorded as "(null)".
std::string Shown(const char* text) { return text ? text : "(null)"; }

// Two-step text protocol: with a null buffer it reports text's length in *length and returns
// sizeQueryResult. With a buffer it copies at most *length bytes, and only when fillResult is 0,
// e.g. text "ABC" with *length 2 copies "AB" and adds no terminator.
template <int N>
int FillText(const char* name, const char* certDn, char* buffer, int* length) {
  VendorAnswers& vendor = Vendor(N);
  // Recorded as name(certDn,buffer,length), without the certDn part for exports that take none,
  // e.g. "GetMediaID((null),0)".
  vendor.calls.push_back(std::string(name) + "(" + (certDn ? std::string(certDn) + "," : "") +
                         (buffer ? "buffer" : "(null)") + "," + std::to_string(*length) + ")");
  if (!buffer) {
    *length = static_cast<int>(vendor.text.size());
    return vendor.sizeQueryResult;
  }
  if (vendor.fillResult == 0) std::memcpy(buffer, vendor.text.data(), std::min<size_t>(*length, vendor.text.size()));
  return vendor.fillResult;
}

template <int N>
int GetMediaID(char* buffer, int* length) {
  return FillText<N>("GetMediaID", nullptr, buffer, length);
}
template <int N>
int CSPName(char* buffer, int* length) {
  return FillText<N>("CSPName", nullptr, buffer, length);
}
template <int N>
int GetDeviceSN(const char* certDn, char* buffer, int* length) {
  return FillText<N>("GetDeviceSN", certDn, buffer, length);
}
template <int N>
int GetCSPName(const char* certDn, char* buffer, int* length) {
  return FillText<N>("GetCSPName", certDn, buffer, length);
}
template <int N>
int GetListNum() {
  Vendor(N).calls.push_back("GetListNum()");
  return Vendor(N).listNum;
}
template <int N>
int InitCard(const char* mediaId, const char* userPin, const char* newPin) {
  // mediaId may be null, but userPin and newPin must be non-null strings.
  Vendor(N).calls.push_back("InitCard(" + Shown(mediaId) + "," + userPin + "," + newPin + ")");
  return Vendor(N).cardResult;
}
template <int N>
int ChangePIN(const char* mediaId, const char* oldPin, const char* newPin) {
  Vendor(N).calls.push_back("ChangePIN(" + Shown(mediaId) + "," + oldPin + "," + newPin + ")");
  return Vendor(N).cardResult;
}
// Shared by CheckDriver, CheckCSP and CheckDevice; it reads 256 bytes, so the caller must pass at
// least that many, and it records whether all of them were zero.
template <int N>
int Check(char* buffer) {
  VendorAnswers& vendor = Vendor(N);
  vendor.calls.push_back("Check");
  vendor.checkBufferZeroed = true;
  for (int i = 0; i < 256; ++i) vendor.checkBufferZeroed = vendor.checkBufferZeroed && buffer[i] == 0;
  vendor.checkBufferSize = 256;
  return vendor.checkResult;
}

// Maps each export name to this vendor's instance; the three check exports share one function.
template <int N>
std::map<std::string, void*> ExportsOf() {
  return {{"GetMediaID", reinterpret_cast<void*>(&GetMediaID<N>)},
          {"GetListNum", reinterpret_cast<void*>(&GetListNum<N>)},
          {"InitCard", reinterpret_cast<void*>(&InitCard<N>)},
          {"ChangePIN", reinterpret_cast<void*>(&ChangePIN<N>)},
          {"CheckDriver", reinterpret_cast<void*>(&Check<N>)},
          {"CheckCSP", reinterpret_cast<void*>(&Check<N>)},
          {"CheckDevice", reinterpret_cast<void*>(&Check<N>)},
          {"CSPName", reinterpret_cast<void*>(&CSPName<N>)},
          {"GetDeviceSN", reinterpret_cast<void*>(&GetDeviceSN<N>)},
          {"GetCSPName", reinterpret_cast<void*>(&GetCSPName<N>)}};
}

int UnblockPin(char* unlockPin, char* newPin) {
  Unblock().calls.push_back(std::string(unlockPin) + "," + newPin);
  return Unblock().result;
}

}  // namespace

// Only indexes 0 and 1 exist.
VendorAnswers& Vendor(int index) {
  static VendorAnswers vendors[2];
  return vendors[index];
}

// Any index other than 0 gets vendor 1's exports.
std::map<std::string, void*> VendorExports(int index) { return index == 0 ? ExportsOf<0>() : ExportsOf<1>(); }

UnblockAnswers& Unblock() {
  static UnblockAnswers answers;
  return answers;
}

void* UnblockFunction() { return reinterpret_cast<void*>(&UnblockPin); }

void ResetVendors() {
  Vendor(0) = VendorAnswers();
  Vendor(1) = VendorAnswers();
  Unblock() = UnblockAnswers();
}

}  // namespace raprint_testing
