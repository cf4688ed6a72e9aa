/*
 * Decides an IObjectSafety::SetInterfaceSafetyOptions request. It refuses an unknown interface, an
 * unsupported option bit, or a bit the caller asks to turn off; for example, mask 3 with enabled 1
 * gives kFail.
 */
#include "controls/certstore/safety_options.h"

namespace zel::certstore {

SafetyAnswer SetSafetyOptions(bool hasInterface, uint32_t optionMask, uint32_t enabledOptions) {
  if (!hasInterface) return SafetyAnswer::kNoInterface;
  if (optionMask & ~kSupportedSafety) return SafetyAnswer::kFail;
  if (optionMask & ~enabledOptions) return SafetyAnswer::kFail;
  return SafetyAnswer::kOk;
}

}  // namespace zel::certstore
