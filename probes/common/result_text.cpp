/*
 * Zero counts are skipped and ':' only goes between written entries, so all-zero input gives an
 * empty string.
 */
#include "probes/common/result_text.h"

namespace zel::probes {

std::string FormatCountText(const std::vector<TypeCount>& counts) {
  std::string text;
  for (const TypeCount& entry : counts) {
    if (entry.count == 0) continue;
    if (!text.empty()) text += ':';
    text += std::to_string(entry.code) + ',' + std::to_string(entry.count);
  }
  return text;
}

}  // namespace zel::probes
