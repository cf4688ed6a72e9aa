/*
 * Answers each system query on the calling thread by joining Windows calls with the portable rules
 * in system_rules. The UAC, AutoRun and antivirus queries detect the OS kind afresh on every call.
 * They pass that kind, with small registry or WMI readers, to the rule functions. The WMI-based
 * queries enter a multithreaded COM apartment and set process security before querying. The
 * firewall query uses its own apartment. Failures come back as empty text, "unknow" or false
 * rather than propagating.
 */
#include "lua/ivrel/system_queries_win32.h"

#include <windows.h>
#include <lm.h>
#include <netfw.h>
#include <wininet.h>

#include "common/win/text.h"
#include "lua/ivrel/network_win32.h"
#include "lua/ivrel/os_version.h"
#include "lua/ivrel/system_rules.h"
#include "lua/ivrel/wmi_win32.h"
#include "lua/shared/registry_win32.h"

namespace zel_lua {
namespace {

constexpr char kInternetExplorerKey[] = "SOFTWARE\\Microsoft\\Internet Explorer";
constexpr DWORD kIeVersionBufferSize = 260;
constexpr DWORD kUserNameLength = 256;
constexpr REGSAM kAutoRunAccess = KEY_QUERY_VALUE | KEY_SET_VALUE;

const CLSID kFirewallManagerClass = {0x304CE942, 0x6E39, 0x40D8, {0x94, 0x3A, 0xB9, 0x13, 0xC4, 0x0C, 0x9C, 0xD4}};
const IID kFirewallManagerInterface = {0xF7898AF5, 0xCAC4, 0x4632, {0xA2, 0xEC, 0xDA, 0x06, 0xE5, 0x11, 0x1A, 0xF2}};

struct NetApiBufferTraits : zel::NullIsInvalid<LPBYTE, nullptr> {
  static void Close(LPBYTE buffer) { NetApiBufferFree(buffer); }
};
using UniqueNetApiBuffer = zel::UniqueResource<NetApiBufferTraits>;

// When GetVersionExA fails the kind stays kOsUnrecognised (0), so UAC reads as off and the
// antivirus query uses ROOT\\SecurityCenter.
int DetectedKind() {
  OSVersion version;
  version.Detect();
  return version.Kind();
}

DwordLookup ReadAutoRunDword(RegRoot root, const char* keyPath, const char* valueName) {
  DwordLookup lookup;
  zel::UniqueRegKey key = OpenKey(RootKey(root), keyPath, kAutoRunAccess);
  // keyOpened is kept apart from the value because the rules treat a missing key and a missing
  // value differently.
  lookup.keyOpened = key.IsValid();
  if (key) lookup.value = ReadDword(key.Get(), valueName);
  return lookup;
}

std::optional<bool> AntivirusFromWmi(const char* wmiNamespace) {
  ComApartment com(COINIT_MULTITHREADED);
  // Either failure gives nullopt, so the caller falls back to the registry keys; per the WMI
  // header, a process whose COM security was already set also ends here.
  if (!com.Entered() || !SetWmiProcessSecurity()) return std::nullopt;
  std::optional<ComPtr<IWbemClassObject>> product =
      FirstWmiObject(zel::ToWide(wmiNamespace), L"SELECT * FROM AntiVirusProduct");
  if (!product) return std::nullopt;
  // An empty object pointer means the query ran and found no product: a definite false that skips
  // the fallback keys.
  return product->IsValid();
}

std::string FirstCimText(const wchar_t* query, const wchar_t* property) {
  ComApartment com(COINIT_MULTITHREADED);
  if (!com.Entered() || !SetWmiProcessSecurity()) return "";
  std::optional<ComPtr<IWbemClassObject>> object = FirstWmiObject(L"ROOT\\CIMV2", query);
  // nullopt covers a failed step and an invalid pointer covers no matching row; both give empty
  // text.
  if (!object || !object->IsValid()) return "";
  return PropertyText(object->Get(), property);
}

}  // namespace

std::string SystemDescription() {
  OSVersion version;
  version.Detect();
  return version.Description();
}

std::string InternetExplorerDescription() {
  zel::UniqueRegKey key = OpenKey(HKEY_LOCAL_MACHINE, kInternetExplorerKey, KEY_QUERY_VALUE);
  // "unknow" is what scripts receive when neither the key nor a version value can be read.
  if (!key) return "unknow";
  std::optional<std::string> version = ReadTextUpTo(key.Get(), "svcVersion", kIeVersionBufferSize);
  // svcVersion is tried first; Version is read only when svcVersion is absent.
  if (!version) version = ReadTextUpTo(key.Get(), "Version", kIeVersionBufferSize);
  return version ? "IE " + *version : "unknow";
}

// Asks about the account, not the process token: an administrator whose
// process is not elevated still counts.
bool IsAdministratorAccount() {
  wchar_t name[kUserNameLength] = {};
  DWORD length = kUserNameLength;
  // The buffer holds 256 wide characters; a longer name makes GetUserNameW fail and the answer
  // false.
  if (!GetUserNameW(name, &length)) return false;
  UniqueNetApiBuffer info;
  // Level 1 fills a USER_INFO_1; UniqueNetApiBuffer releases it through NetApiBufferFree on every
  // path.
  if (NetUserGetInfo(nullptr, name, 1, info.Receive()) != NERR_Success || !info) return false;
  return reinterpret_cast<const USER_INFO_1*>(info.Get())->usri1_priv == USER_PRIV_ADMIN;
}

bool IsWebConnected() { return SystemNetwork().IsOnline(); }

bool IsUacOpen() {
  // The lambda runs only for Vista and later kinds, because IsUacOn checks the kind before calling
  // the reader.
  return IsUacOn(DetectedKind(), [] {
    zel::UniqueRegKey key = OpenKey(HKEY_LOCAL_MACHINE, kUacPolicyKey, KEY_READ);
    return key ? ReadDword(key.Get(), kUacValue) : std::nullopt;
  });
}

bool IsAntivirusInstalled() {
  // Presence alone decides the fallback; each key is opened for query only.
  return IsAntivirusInstalled(DetectedKind(), AntivirusFromWmi, [](const char* keyPath) {
    return KeyOpens(HKEY_LOCAL_MACHINE, keyPath, KEY_QUERY_VALUE);
  });
}

bool IsFirewallOpen() {
  ComApartment com(COINIT_APARTMENTTHREADED);
  if (!com.Entered()) return false;
  ComPtr<INetFwMgr> manager;
  ComPtr<INetFwPolicy> policy;
  ComPtr<INetFwProfile> profile;
  VARIANT_BOOL enabled = VARIANT_FALSE;
  // The || chain stops at the first failure, so no later call runs on an empty pointer; any
  // failure reports the firewall as off.
  if (FAILED(CoCreateInstance(kFirewallManagerClass, nullptr, CLSCTX_INPROC_SERVER, kFirewallManagerInterface,
                              reinterpret_cast<void**>(manager.Receive()))) ||
      FAILED(manager.Get()->get_LocalPolicy(policy.Receive())) ||
      FAILED(policy.Get()->get_CurrentProfile(profile.Receive())) ||
      FAILED(profile.Get()->get_FirewallEnabled(&enabled))) {
    return false;
  }
  // A true VARIANT_BOOL is -1, hence the comparison against VARIANT_FALSE rather than against 1.
  return enabled != VARIANT_FALSE;
}

// ReadAutoRunDword serves as the DwordReader, so the rules decide which roots and values are read.
bool IsAutoRunOpen() { return IsAutoRunOn(DetectedKind(), ReadAutoRunDword); }

int SystemLanguageId() { return GetSystemDefaultLangID(); }

std::string SystemIpAddress(bool publicAddress) { return SystemAddress(SystemNetwork(), publicAddress); }

std::string ProcessorId() { return FirstCimText(L"SELECT * FROM Win32_Processor", L"ProcessorId"); }

std::string FirstDiskId() { return FirstCimText(L"SELECT * FROM Win32_DiskDrive", L"PNPDeviceID"); }

std::string FirstAdapterMac() { return FirstAdapterMac(SystemNetwork()); }

}  // namespace zel_lua
