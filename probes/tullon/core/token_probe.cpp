/*
 * Counts identified tokens by type: builds one device list from the transport slots, then for each
 * name takes the device's machine-wide mutex, opens it and reads its type code, mapping that to an
 * entry code tallied in counts. The text is formatted into a buffer allocated once in state_ and
 * reused by every later call.
 */
#include "probes/tullon/core/token_probe.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "probes/common/result_text.h"
#include "probes/tullon/core/apdu_dialogue.h"
#include "probes/tullon/core/device_lock.h"
#include "probes/tullon/core/multi_string.h"

namespace zel::tullon {

namespace {

constexpr char kMutexNamePrefix[] = "Global\\SharedMemory_Mut_";

}  // namespace

// The mutex uses the same name suffix as the middleware's device pipe, so both sides name one
// device alike.
std::string DeviceMutexName(const std::string& deviceName) { return kMutexNamePrefix + DeviceNameSuffix(deviceName); }

std::optional<std::string> TokenProbe::IdentifyUnderLock(const char* name) {
  DeviceLock lock(platform_.locks, DeviceMutexName(name), kDeviceLockWaitMs);
  // A lock not held within kDeviceLockWaitMs leaves the device unidentified, so it is tallied
  // under code 0.
  if (!lock.Held()) return std::nullopt;
  // Declared after the lock, so the record is closed on every return before the mutex is released.
  OpenedDevice device;
  if (slots_.OpenByName(name, &device.record) != kOk) return std::nullopt;
  return ReadTypeCodeText(device.record);
}

const char* TokenProbe::CountTokens() {
  if (!state_.result) {
    state_.result.reset(new (std::nothrow) char[kResultBufferSize]());
    if (!state_.result) return nullptr;
  }
  std::vector<char> list(kDeviceListRoom, '\0');
  slots_.BuildDeviceList(list.data());

  std::vector<probes::TypeCount> counts;
  for (int code : kEntryCodes) counts.push_back({code, 0});
  bool counted = false;
  for (const std::string& name : ParseMultiString(list.data(), list.size())) {
    std::optional<std::string> typeCode = IdentifyUnderLock(name.c_str());
    // Unidentified devices take code 0 and are tallied only when 0 is among kEntryCodes.
    int code = typeCode ? EntryCodeOf(*typeCode) : 0;
    for (probes::TypeCount& entry : counts) {
      if (entry.code == code) {
        ++entry.count;
        // counted is set only by a match, so a device whose code is not listed changes nothing.
        counted = true;
      }
    }
  }
  // With no device matching an entry code the call returns null and leaves the previous text in
  // the buffer.
  if (!counted) return nullptr;

  std::string text = probes::FormatCountText(counts);
  char* result = state_.result.get();
  std::memset(result, 0, kResultBufferSize);
  // The copy stops one byte short of the buffer, so the zeroed last byte always ends the text.
  std::memcpy(result, text.data(), std::min(text.size(), kResultBufferSize - 1));
  return result;
}

}  // namespace zel::tullon
