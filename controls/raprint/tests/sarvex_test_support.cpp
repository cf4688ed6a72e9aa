/*
 * Prepares the machine for the control's Windows tests and reads back what they leave. Registry
 * helpers write the vendor key and CSP entries under HKEY_LOCAL_MACHINE, and SetVendors always
 * clears the vendor key before it writes new subkeys. Answers are kept as environment variables
 * named stem_NAME, and Calls reads the stem_CALLS variable back. NewControl creates the control
 * through its ProgID, and the text helpers convert between UTF-16, UTF-8, GBK and the ANSI code
 * page. MessageBoxCloser runs a thread from construction to destruction that closes each visible
 * dialog and records what it showed.
 */
#include "controls/raprint/tests/sarvex_test_support.h"

#include "common/win/text.h"
#include "common/win/unique_handle.h"
#include "testing/com_test_support/com_test_support.h"
#include "testing/win32/process_runner.h"

namespace sarvex_testing {
namespace {

constexpr char kVendorKey[] = "SOFTWARE\\Pruvana\\CertDllConfig";
constexpr char kCspKey[] = "SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider\\";
// The answer names ClearAnswers removes; each fits its 16-byte row with the terminating NUL.
constexpr char kAnswerNames[][16] = {"MEDIAID",     "CSPNAME",      "DEVICESN",    "CERTCSPNAME", "SIZE_RESULT",
                                     "FILL_RESULT", "LISTNUM",      "CARD_RESULT", "CHECK_RESULT", "RESULT",
                                     "CALLS",       "CALL_LOG"};

// Appends the text of each Static child to the string behind param, skipping empty ones and adding
// no separator. Returning TRUE lets EnumChildWindows go on to the next child.
BOOL CALLBACK CollectStaticText(HWND child, LPARAM param) {
  char className[32] = {};
  GetClassNameA(child, className, sizeof className);
  char content[1024] = {};
  if (lstrcmpiA(className, "Static") == 0 && GetWindowTextA(child, content, sizeof content) > 0) {
    *reinterpret_cast<std::string*>(param) += content;
  }
  return TRUE;
}

std::string StaticTexts(HWND box) {
  std::string text;
  EnumChildWindows(box, CollectStaticText, reinterpret_cast<LPARAM>(&text));
  return text;
}

}  // namespace

std::string BinPath(const std::string& name) { return zel_testing::ThisProgramDirectory() + name; }

std::string SarvexPath() { return BinPath("test_sites\\Sarvex.dll"); }

bool Regsvr32(bool unregister) { return zel_com_testing::Regsvr32(SarvexPath(), unregister); }

void RemoveVendorKey() { RegDeleteTreeA(HKEY_LOCAL_MACHINE, kVendorKey); }

void RegisterCsp(const std::string& name, const std::string& imagePath) {
  zel::UniqueRegKey key;
  const std::string path = kCspKey + name;
  RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Receive(), nullptr);
  // The size counts the terminating NUL, as REG_SZ data needs.
  RegSetValueExA(key.Get(), "Image Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(imagePath.c_str()),
                 static_cast<DWORD>(imagePath.size() + 1));
}

void RemoveCsp(const std::string& name) { RegDeleteKeyA(HKEY_LOCAL_MACHINE, (kCspKey + name).c_str()); }

void CreateEmptyVendorKey() {
  // The whole tree goes first, so subkeys from earlier tests do not remain.
  RemoveVendorKey();
  zel::UniqueRegKey key;
  RegCreateKeyExA(HKEY_LOCAL_MACHINE, kVendorKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Receive(), nullptr);
}

void SetVendors(const std::vector<VendorEntry>& vendors) {
  CreateEmptyVendorKey();
  for (const VendorEntry& vendor : vendors) {
    zel::UniqueRegKey key;
    const std::string path = std::string(kVendorKey) + "\\" + vendor.subkey;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Receive(), nullptr);
    RegSetValueExA(key.Get(), "ZELMID", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&vendor.cardType),
                   sizeof vendor.cardType);
    const std::pair<const char*, const std::string*> texts[] = {
        {"ZELHardCtrlPath", &vendor.hardPath}, {"ZELSoftCtrlPath", &vendor.softPath}, {"ZELCtrlEdition", &vendor.edition}};
    for (const auto& [name, value] : texts) {
      // An empty text leaves the value out, so it is absent rather than empty.
      if (value->empty()) continue;
      RegSetValueExA(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value->c_str()),
                     static_cast<DWORD>(value->size() + 1));
    }
  }
}

void SetAnswer(const std::string& stem, const std::string& name, const std::string& value) {
  // Sets the variable stem_name in this process's environment.
  SetEnvironmentVariableA((stem + "_" + name).c_str(), value.c_str());
}

void ClearAnswers(const std::string& stem) {
  // A null value deletes each variable, so no answer from an earlier test remains.
  for (const char* name : kAnswerNames) SetEnvironmentVariableA((stem + "_" + name).c_str(), nullptr);
}

std::string Calls(const std::string& stem) {
  char value[4096] = {};
  // The zeroed buffer makes a missing variable read as an empty text.
  GetEnvironmentVariableA((stem + "_CALLS").c_str(), value, sizeof value);
  return value;
}

zel::ComPtr<Ictl4RA> NewControl() {
  zel::ComPtr<Ictl4RA> control;
  CLSID clsid;
  // An unregistered ProgID or a failed creation returns an empty pointer, which callers check.
  if (FAILED(CLSIDFromProgID(L"Sarvex.ctl4RA", &clsid))) return control;
  CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_Ictl4RA, zel::ReceiveAs(control));
  return control;
}

std::string ToText(BSTR text) {
  // SysStringLen bounds the copy, and a null BSTR reads as "<null>" so tests can compare a missing
  // result.
  return text ? zel::FromWide(std::wstring(text, SysStringLen(text)), CP_UTF8) : "<null>";
}

LONG ErrorNo(Ictl4RA* control) {
  // 12345 is what comes back when get_errorNo fails without writing the number.
  LONG error = 12345;
  control->get_errorNo(&error);
  return error;
}

// 936 is the GBK code page: the text goes from UTF-8 to UTF-16, then to GBK bytes.
std::string Gbk(const std::string& utf8) { return zel::FromWide(zel::ToWide(utf8, CP_UTF8), 936); }

std::string BoxBytes(const std::string& utf8) {
  // Reads the GBK bytes as ANSI text and converts them back, the same path a box's text takes
  // through GetWindowTextA. Where the ANSI page is 936, the bytes come back unchanged.
  return zel::FromWide(zel::ToWide(Gbk(utf8), CP_ACP), CP_ACP);
}

// thread_ is the last member, so stop_, the lock and seen_ are built before Watch starts running.
MessageBoxCloser::MessageBoxCloser() : thread_([this] { Watch(); }) {}

MessageBoxCloser::~MessageBoxCloser() {
  // Watch sees stop_ on its next pass, and the join waits for that.
  stop_ = true;
  thread_.join();
}

std::vector<SeenBox> MessageBoxCloser::Seen() {
  // Returns a copy under the lock, since Watch appends from its own thread.
  std::lock_guard<std::mutex> hold(lock_);
  return seen_;
}

void MessageBoxCloser::Clear() {
  std::lock_guard<std::mutex> hold(lock_);
  seen_.clear();
}

void MessageBoxCloser::Watch() {
  while (!stop_) {
    HWND box = nullptr;
    // #32770 is the class of system dialogs, message boxes among them. The search covers the
    // top-level windows of every process.
    while ((box = FindWindowExA(nullptr, box, "#32770", nullptr)) != nullptr) {
      if (!IsWindowVisible(box)) continue;
      char title[256] = {};
      GetWindowTextA(box, title, sizeof title);
      SeenBox seen{title, StaticTexts(box), 0};
      // The owning process is recorded because boxes of other processes, such as a script host,
      // are closed as well.
      GetWindowThreadProcessId(box, &seen.process);
      {
        std::lock_guard<std::mutex> hold(lock_);
        seen_.push_back(seen);
      }
      // IDOK through WM_COMMAND closes the box. The 2 second timeout and SMTO_ABORTIFHUNG keep a
      // hung box from stopping the watcher.
      SendMessageTimeoutA(box, WM_COMMAND, IDOK, 0, SMTO_ABORTIFHUNG, 2000, nullptr);
      Sleep(50);
      // After one box the search starts over, since closing it changes the window list. The 50 ms
      // pause gives the box time to go away first.
      break;
    }
    Sleep(20);
  }
}

}  // namespace sarvex_testing
