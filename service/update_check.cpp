#include "service/update_check.h"

#include "service/version.h"

namespace ostrel {
namespace {

constexpr int32_t kModeNoUpdates = 0;
constexpr int32_t kModeUnattended = 2;

bool IsCalendarDate(const Date& date) {
  return date.year >= 1900 && date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= 31;
}

// The spacing rule of automatic checks; true when it lets the check go on
// to the version comparison, with `due` telling whether that is skipped.
bool SpacingAllows(const UpdateCheckInput& input, bool* dueWithoutComparison) {
  *dueWithoutComparison = false;
  if (input.autoUpdate == 0) return false;
  Date last;
  if (input.updateTimeCycle == 0 || input.updateTime.empty() || !ParseUpdateDate(input.updateTime, &last) ||
      !IsCalendarDate(last)) {
    *dueWithoutComparison = true;
    return true;
  }
  return WholeDaysSince(last, input.now) > static_cast<long>(input.updateTimeCycle);
}

}  // namespace

bool DecideNeedUpdate(const UpdateCheckInput& input) {
  if (input.updateMode == kModeNoUpdates || !input.settingsRead) return false;
  if (input.automatic && input.updateMode != kModeUnattended) {
    bool due = false;
    if (!SpacingAllows(input, &due)) return false;
    if (due) return true;
  }
  return CompareVersion(ParseVersion(input.serverVersion), ParseVersion(input.installedVersion)) == 1;
}

}  // namespace ostrel
