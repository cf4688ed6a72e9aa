/*
 * Ties a per-device mutex to an object's lifetime: acquired in the constructor, released in the
 * destructor only when it was acquired.
 */
#include "probes/tullon/core/device_lock.h"

namespace zel::tullon {

DeviceLock::DeviceLock(DeviceLocks& locks, const std::string& name, uint32_t timeoutMs)
    : mutex_(locks.OpenOrCreate(name)) {
  held_ = mutex_ != nullptr && mutex_->Acquire(timeoutMs);
}

DeviceLock::~DeviceLock() {
  if (held_) mutex_->Release();
}

}  // namespace zel::tullon
