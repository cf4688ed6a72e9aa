// Shared helpers of the RA control's Windows tests: registration, the
// vendor registry key, stand-in answers, controls and message boxes.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/com/com_ptr.h"
#include "controls/raprint/sarvex.h"

namespace sarvex_testing {

std::string BinPath(const std::string& name);
// The tests' copy of the module, built with the test sites.
std::string SarvexPath();
// regsvr32 [/u] /s of that copy; true when it exits with 0.
bool Regsvr32(bool unregister);

// HKEY_LOCAL_MACHINE\SOFTWARE\Pruvana\CertDllConfig.
void RemoveVendorKey();

// A fixture whose suite runs in one apartment with the control registered,
// and takes the vendor key back when it ends.
template <typename Base>
class WithRegisteredControl : public Base {
 protected:
  static void SetUpTestSuite() {
    CoInitialize(nullptr);
    ASSERT_TRUE(Regsvr32(false));
  }
  static void TearDownTestSuite() {
    RemoveVendorKey();
    CoUninitialize();
  }
};
void CreateEmptyVendorKey();
struct VendorEntry {
  std::string subkey;
  DWORD cardType;
  std::string hardPath;  // empty: value absent
  std::string softPath;
  std::string edition;   // empty: value absent
};
void SetVendors(const std::vector<VendorEntry>& vendors);

// A CSP under HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Cryptography\Defaults\Provider
// whose "Image Path" is `imagePath`; removed again by RemoveCsp.
void RegisterCsp(const std::string& name, const std::string& imagePath);
void RemoveCsp(const std::string& name);

// A stand-in's answers and calls (see testing/card_vendors).
void SetAnswer(const std::string& stem, const std::string& name, const std::string& value);
void ClearAnswers(const std::string& stem);
std::string Calls(const std::string& stem);

// An argument string owned by the test.
class Bstr {
 public:
  explicit Bstr(const wchar_t* text) : text_(SysAllocString(text)) {}
  BSTR Get() const { return text_.Get(); }

 private:
  zel::UniqueBstr text_;
};

// A new control through its ProgID, as a page creates it.
zel::ComPtr<Ictl4RA> NewControl();
std::string ToText(BSTR text);  // UTF-16 to UTF-8, for comparisons
LONG ErrorNo(Ictl4RA* control);

// The GBK bytes of a UTF-8 text, converted by the platform.
std::string Gbk(const std::string& utf8);

struct SeenBox {
  std::string title;  // bytes as the box gives them back in the ANSI code page
  std::string text;
  DWORD process = 0;
};

// Closes every message box of the desktop as soon as it appears, and
// records its title and text.
class MessageBoxCloser {
 public:
  MessageBoxCloser();
  ~MessageBoxCloser();
  std::vector<SeenBox> Seen();
  void Clear();

 private:
  void Watch();
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::vector<SeenBox> seen_;
  std::thread thread_;
};

// The box text in GBK, as the test process reads it back.
std::string BoxBytes(const std::string& utf8);

}  // namespace sarvex_testing
