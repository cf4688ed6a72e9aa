// The control's answers to IObjectSafety: it is safe for untrusted callers
// and untrusted data on every interface it has.
#pragma once

#include <cstdint>

namespace zel::certstore {

constexpr uint32_t kSafeForUntrustedCaller = 1;
constexpr uint32_t kSafeForUntrustedData = 2;
constexpr uint32_t kSupportedSafety = kSafeForUntrustedCaller | kSafeForUntrustedData;

enum class SafetyAnswer { kOk, kNoInterface, kFail };

SafetyAnswer SetSafetyOptions(bool hasInterface, uint32_t optionMask, uint32_t enabledOptions);

}  // namespace zel::certstore
