/*
 * Counts devices by hardware ID. Each ID is matched against a prefix table to a type code, the
 * counts of codes 72 and 73 become count text, and DraxelProbe copies that text into its own
 * buffer.
 */
#include "probes/draxel/draxel_core.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "probes/common/result_text.h"

namespace zel::probes {

namespace {

struct RevisionPattern {
  const char* prefix;
  int code;
};

// Compared case-insensitively as prefixes, in this order.
constexpr RevisionPattern kPatterns[] = {
    {"USB\\VID_8829&PID_8001&REV_012", 72},
    {"USB\\VID_8829&PID_8001&REV_013", 72},
    {"USB\\VID_8829&PID_8001&REV_014", 73},
};

// An empty prefix matches anything; text shorter than the prefix fails.
bool StartsWithIgnoringCase(const std::string& text, const char* prefix) {
  size_t i = 0;
  for (; prefix[i] != '\0'; ++i) {
    if (i >= text.size()) return false;
    if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

int DraxelTypeOf(const std::string& hardwareId) {
  for (const RevisionPattern& pattern : kPatterns) {
    if (StartsWithIgnoringCase(hardwareId, pattern.prefix)) return pattern.code;
  }
  return 0;
}

std::string DraxelCountText(const std::vector<std::string>& hardwareIds) {
  // This order sets the output order: IDs with revisions 012, 013 and 014 give "72,2:73,1". IDs
  // matching no pattern get 0 and aren't counted.
  std::vector<TypeCount> counts = {{72, 0}, {73, 0}};
  for (const std::string& id : hardwareIds) {
    for (TypeCount& entry : counts) {
      if (entry.code == DraxelTypeOf(id)) ++entry.count;
    }
  }
  return FormatCountText(counts);
}

// Unreadable IDs return emptyText_. Otherwise result_ is zeroed, then at most its size minus one
// is copied, so the text stays NUL-terminated, is cut if long, and is overwritten by the next
// call.
const char* DraxelProbe::Answer(const std::optional<std::vector<std::string>>& hardwareIds) {
  if (!hardwareIds) return emptyText_;
  std::string text = DraxelCountText(*hardwareIds);
  std::memset(result_, 0, sizeof result_);
  std::memcpy(result_, text.data(), std::min(text.size(), sizeof result_ - 1));
  return result_;
}

}  // namespace zel::probes
