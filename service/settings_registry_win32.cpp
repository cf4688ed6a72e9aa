#include "service/settings_registry_win32.h"

#include <windows.h>

#include "common/win/unique_handle.h"
#include "service/service_names.h"
#include "service/version.h"

namespace ostrel {
namespace {

constexpr DWORD kTextBuffer = 260;

zel::UniqueRegKey OpenKey(const std::string& assistantName, REGSAM access) {
  zel::UniqueRegKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SettingsKeyPath(assistantName).c_str(), 0, access, key.Receive()) !=
      ERROR_SUCCESS) {
    return zel::UniqueRegKey();
  }
  return key;
}

// A value longer than the buffer is unreadable and keeps the default.
std::string ReadText(HKEY key, const char* name) {
  char buffer[kTextBuffer + 1] = {};
  DWORD size = kTextBuffer;
  if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS) {
    return std::string();
  }
  return std::string(buffer);
}

// Read through a 4-byte buffer whatever the stored type: a shorter value is
// its bytes (little-endian, the rest zero); a longer one cannot be read.
uint32_t ReadNumber(HKEY key, const char* name, uint32_t fallback) {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS) {
    return fallback;
  }
  return value;
}

// Text goes in without its terminating NUL.
bool WriteText(const std::string& assistantName, const char* name, const std::string& text) {
  zel::UniqueRegKey key = OpenKey(assistantName, KEY_SET_VALUE);
  if (!key) return false;
  RegSetValueExA(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                 static_cast<DWORD>(text.size()));
  return true;
}

std::string ReadOne(const std::string& assistantName, const char* name) {
  zel::UniqueRegKey key = OpenKey(assistantName, KEY_READ);
  return key ? ReadText(key.Get(), name) : std::string();
}

}  // namespace

std::string ReadServerUrl(const std::string& assistantName) { return ReadOne(assistantName, "ServerURL"); }

std::string ReadInstallPath(const std::string& assistantName) { return ReadOne(assistantName, "Path"); }

bool ReadUpdateSettings(const std::string& assistantName, UpdateSettings* settings) {
  *settings = UpdateSettings();
  zel::UniqueRegKey key = OpenKey(assistantName, KEY_READ);
  if (!key) return false;
  settings->updateTime = ReadText(key.Get(), "UpdateTime");
  settings->autoUpdate = ReadNumber(key.Get(), "AutoUpdate", 1);
  settings->updateTimeCycle = ReadNumber(key.Get(), "UpdateTimeCycle", 0);
  settings->version = ReadText(key.Get(), "Version");
  return true;
}

bool WriteVersion(const std::string& assistantName, const std::string& version) {
  return WriteText(assistantName, "Version", version);
}

bool WriteUpdateTime(const std::string& assistantName) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return WriteText(assistantName, "UpdateTime", FormatUpdateDate(Date{now.wYear, now.wMonth, now.wDay}));
}

void WriteFirstAfterUpdate(const std::string& assistantName) { WriteText(assistantName, "FirstAfterUpdate", "1"); }

bool WriteAreaCode(const std::string& assistantName, const std::string& areaCode) {
  return WriteText(assistantName, "AreaCode", areaCode);
}

}  // namespace ostrel
