// The assistant's settings key under HKEY_LOCAL_MACHINE. The service only
// opens it, never creates it; unreadable values read as their defaults.
#pragma once

#include <cstdint>
#include <string>

namespace ostrel {

struct UpdateSettings {
  std::string updateTime;      // "UpdateTime", empty when missing
  uint32_t autoUpdate = 1;     // "AutoUpdate"
  uint32_t updateTimeCycle = 0;  // "UpdateTimeCycle", days
  std::string version;         // "Version"
};

std::string ReadServerUrl(const std::string& assistantName);
std::string ReadInstallPath(const std::string& assistantName);
// False when the key cannot be opened (the settings keep their defaults).
bool ReadUpdateSettings(const std::string& assistantName, UpdateSettings* settings);

bool WriteVersion(const std::string& assistantName, const std::string& version);
// Today's local date as "%Y-%m-%d".
bool WriteUpdateTime(const std::string& assistantName);
void WriteFirstAfterUpdate(const std::string& assistantName);
// False when the key cannot be opened for writing.
bool WriteAreaCode(const std::string& assistantName, const std::string& areaCode);

}  // namespace ostrel
