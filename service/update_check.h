// NeedUpdate's decision: the update mode, the settings of the last update
// and the server's version, at a given time.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace ostrel {

struct UpdateCheckInput {
  bool automatic = true;
  int32_t updateMode = 0;
  bool settingsRead = false;  // the settings key could be opened
  std::string updateTime;     // "UpdateTime"
  uint32_t autoUpdate = 1;    // "AutoUpdate"
  uint32_t updateTimeCycle = 0;  // "UpdateTimeCycle", days
  std::string installedVersion;  // "Version"
  std::string serverVersion;
  std::time_t now = 0;
};

// An "UpdateTime" that is not a calendar date (year from 1900, month 1-12,
// day 1-31) counts as missing: the update is due.
bool DecideNeedUpdate(const UpdateCheckInput& input);

}  // namespace ostrel
