// The Tendyron probe: lists the candidate devices of all transports, asks
// each one its type under the device's machine-wide mutex, and answers
// with the count text.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "probes/tullon/core/transport_slots.h"

namespace zel::tullon {

inline constexpr size_t kResultBufferSize = 4096;

// "Global\SharedMemory_Mut_" + the device name less its first four characters.
std::string DeviceMutexName(const std::string& deviceName);

// Set up on the first call, kept until the library is unloaded.
struct TokenProbeState {
  std::unique_ptr<char[]> result;  // kResultBufferSize bytes
};

class TokenProbe {
 public:
  explicit TokenProbe(TokenPlatform& platform) : platform_(platform), slots_(platform) {}

  // The count text (valid until the next call), or null when no token counts.
  const char* CountTokens();

  TransportSlots& Slots() { return slots_; }

 private:
  std::optional<std::string> IdentifyUnderLock(const char* name);

  TokenPlatform& platform_;
  TransportSlots slots_;
  TokenProbeState state_;
};

}  // namespace zel::tullon
