/*
 * Gathers the running system's version facts from the Windows APIs into an OsVersionRecord and
 * passes it to Classify, which names the system. GetNativeSystemInfo and GetProductInfo are looked
 * up at run time. A missing GetNativeSystemInfo falls back to GetSystemInfo. A missing or failing
 * GetProductInfo leaves productInfo empty.
 */
#include <windows.h>

#include "lua/ivrel/os_version.h"

namespace zel_lua {
namespace {

using SystemInfoFunction = void(WINAPI*)(LPSYSTEM_INFO);
using ProductInfoFunction = BOOL(WINAPI*)(DWORD, DWORD, DWORD, DWORD, PDWORD);

// Looked up by name: neither entry exists on every Windows the rules name.
template <typename Function>
Function Kernel32Entry(const char* name) {
  HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
  FARPROC entry = kernel32 != nullptr ? GetProcAddress(kernel32, name) : nullptr;
  // The cast through a plain function pointer turns FARPROC into the requested signature; a null
  // entry stays null, which callers test.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(entry));
}

WORD NativeArchitecture() {
  SYSTEM_INFO info = {};
  // GetNativeSystemInfo reports the machine's own architecture even to a 32-bit process under
  // WOW64, where GetSystemInfo reports the emulated one.
  auto native = Kernel32Entry<SystemInfoFunction>("GetNativeSystemInfo");
  if (native != nullptr) {
    native(&info);
  } else {
    GetSystemInfo(&info);
  }
  return info.wProcessorArchitecture;
}

std::optional<uint32_t> ProductInfo(DWORD major, DWORD minor) {
  auto productInfo = Kernel32Entry<ProductInfoFunction>("GetProductInfo");
  DWORD type = 0;
  if (productInfo == nullptr || !productInfo(major, minor, 0, 0, &type)) return std::nullopt;
  return type;
}

}  // namespace

bool OSVersion::Detect() {
  OSVERSIONINFOEXA info = {};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) return false;

  OsVersionRecord record;
  record.platformId = info.dwPlatformId;
  record.majorVersion = info.dwMajorVersion;
  record.minorVersion = info.dwMinorVersion;
  record.buildNumber = info.dwBuildNumber;
  // szCSDVersion need not end within its array, so strnlen caps the copy at the array size.
  record.servicePack.assign(info.szCSDVersion, strnlen(info.szCSDVersion, sizeof info.szCSDVersion));
  record.productType = info.wProductType;
  record.suiteMask = info.wSuiteMask;
  record.processorArchitecture = NativeArchitecture();
  record.serverR2 = GetSystemMetrics(SM_SERVERR2);
  // Product type is asked for only on NT major version 6; on every other version productInfo stays
  // empty.
  if (info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion == 6) {
    record.productInfo = ProductInfo(info.dwMajorVersion, info.dwMinorVersion);
  }
  return Classify(record);
}

}  // namespace zel_lua
