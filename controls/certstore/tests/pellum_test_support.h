// Shared helpers of the control module's Windows tests: registration,
// registry reads, the test user's "My" store and certificate files.
#pragma once

#include <windows.h>
#include <oleauto.h>
#include <wincrypt.h>

#include <string>
#include <vector>

namespace pellum_testing {

// An argument for the Store's methods, cleared when it goes.
struct Variant {
  Variant() { VariantInit(&v); }
  explicit Variant(LONG number) : Variant() {
    v.vt = VT_I4;
    v.lVal = number;
  }
  explicit Variant(const wchar_t* text) : Variant() {
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
  }
  ~Variant() { VariantClear(&v); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  VARIANT v;
};

// The tests' copy of the module, built with the test sites.
std::string PellumPath();
std::string TestCertificatePath(const std::string& name);  // e.g. "leaf_quorvix.der"
std::vector<BYTE> ReadBinaryFile(const std::string& path);
std::string ReadTextFile(const std::string& path);

// regsvr32 [/u] /s of that copy; true when it exits with 0.
bool Regsvr32(bool unregister);

bool KeyExists(const std::string& path);  // under HKEY_CLASSES_ROOT
// The string value (name empty: default), or "<missing>".
std::string ValueOf(const std::string& path, const std::string& name = "");

// One of the test user's system stores, emptied, then given the
// certificates; a provider name of nullptr leaves the key-provider
// property absent.
struct StoreCertificate {
  const char* file;
  const wchar_t* providerName;
};
void FillUserStore(const wchar_t* storeName, const std::vector<StoreCertificate>& certificates);

// %APPDATA%\Microsoft\SystemCertificates\My\Certificates\ (created, emptied).
std::string PrepareCertificateFolder();
// A file in the platform's serialized element format holding the DER bytes.
void WriteCertificateFile(const std::string& path, const std::vector<BYTE>& der);

// Dispatches window messages for the given time.
void PumpMessagesFor(DWORD milliseconds);
// Dispatches messages until the condition holds or the time is up.
template <typename Condition>
bool PumpUntil(Condition condition, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start > timeoutMs) return false;
    PumpMessagesFor(20);
  }
  return true;
}

}  // namespace pellum_testing
