/*
 * Sets only the masked safety bits and rejects any mask naming an unsupported option.
 */
#include "controls/raprint/object_safety.h"

namespace zel::raprint {

bool ApplySafetyOptions(uint32_t& enabled, uint32_t optionMask, uint32_t options) {
  if (optionMask & ~kSupportedSafety) return false;
  enabled = (enabled & ~optionMask) | (options & optionMask);
  return true;
}

}  // namespace zel::raprint
