// Scoped ownership of a per-device mutex for one APDU dialogue, so that no
// path out of the dialogue leaves the mutex owned or its handle open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "probes/tullon/core/token_platform.h"

namespace zel::tullon {

// How long a dialogue waits for a device that another process (usually the
// token middleware) is talking to. Its dialogues take a few APDUs; a holder
// that keeps the device this long is taken as stuck, and the device counts
// nowhere in this call.
inline constexpr uint32_t kDeviceLockWaitMs = 120000;

class DeviceLock {
 public:
  // Opens (or creates) the named mutex and waits for it at most timeoutMs.
  DeviceLock(DeviceLocks& locks, const std::string& name, uint32_t timeoutMs);
  ~DeviceLock();

  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

  // The mutex is ours until this object goes.
  bool Held() const { return held_; }

 private:
  std::unique_ptr<DeviceMutex> mutex_;
  bool held_ = false;
};

}  // namespace zel::tullon
