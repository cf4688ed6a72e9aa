// IObjectSafety for the control: safe for untrusted callers and data on
// every interface it has; the enabled options follow what the host sets.
#pragma once

#include <cstdint>

namespace zel::raprint {

constexpr uint32_t kSafeForUntrustedCaller = 1;
constexpr uint32_t kSafeForUntrustedData = 2;
constexpr uint32_t kSupportedSafety = kSafeForUntrustedCaller | kSafeForUntrustedData;

// False for a mask naming an option the control does not support.
bool ApplySafetyOptions(uint32_t& enabled, uint32_t optionMask, uint32_t options);

}  // namespace zel::raprint
