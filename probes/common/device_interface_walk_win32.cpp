/*
 * Walks the present interfaces of one device-interface class through SetupAPI. The constructor
 * builds the device information set, Next enumerates by index, and ReadPath and ReadProperty read
 * from the current interface. Both reads need a successful Next first, since they use the
 * interface record it fills. Next also clears the device data, so each interface starts without
 * it.
 */
#include "probes/common/device_interface_walk_win32.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "probes/common/device_interface_classes_win32.h"

namespace zel::probes {

namespace {

constexpr size_t kPathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);

}  // namespace

// interfaceClass_ holds a reference to the caller's GUID, which must outlive the walk.
DeviceInterfaceWalk::DeviceInterfaceWalk(const GUID& interfaceClass, WalkEnd end)
    : interfaceClass_(interfaceClass),
      end_(end),
      set_(SetupDiGetClassDevsA(&interfaceClass, nullptr, nullptr, kPresentInterfaces)) {}

bool DeviceInterfaceWalk::Next() {
  if (!set_) return false;
  for (;; ++index_) {
    interface_ = {};
    interface_.cbSize = sizeof interface_;
    device_ = {};
    device_.cbSize = sizeof device_;
    deviceKnown_ = false;
    if (SetupDiEnumDeviceInterfaces(set_.Get(), nullptr, &interfaceClass_, index_, &interface_)) {
      // Returning skips the loop's increment, so the index is advanced here for the next call.
      ++index_;
      return true;
    }
    // With kAtNoMoreItems, other failures reach the loop's increment and try the next index.
    if (end_ == WalkEnd::kAtAnyFailure || GetLastError() == ERROR_NO_MORE_ITEMS) return false;
  }
}

std::optional<std::string> DeviceInterfaceWalk::ReadPath() {
  DWORD size = 0;
  // Expected to fail for want of room; it only tells the size.
  if (SetupDiGetDeviceInterfaceDetailA(set_.Get(), &interface_, nullptr, 0, &size, nullptr)) return std::nullopt;
  if (size <= kPathOffset) return std::nullopt;
  // Rounded to whole DWORDs plus one, keeping the record aligned: a size of 61 gives 16 DWORDs, 64
  // bytes.
  std::vector<DWORD> storage(size / sizeof(DWORD) + 1, 0);
  auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(storage.data());
  detail->cbSize = kInterfaceDetailHeaderSize;
  if (!SetupDiGetDeviceInterfaceDetailA(set_.Get(), &interface_, detail, size, nullptr, &device_)) {
    return std::nullopt;
  }
  deviceKnown_ = true;
  // strnlen is bounded by the bytes after the path's offset, so the read stays inside the returned
  // size.
  return std::string(detail->DevicePath, strnlen(detail->DevicePath, size - kPathOffset));
}

bool DeviceInterfaceWalk::ReadProperty(DWORD property, BYTE* buffer, DWORD size) {
  if (!deviceKnown_) {
    // Fails for want of a buffer, but fills in the device's information data.
    SetupDiGetDeviceInterfaceDetailA(set_.Get(), &interface_, nullptr, 0, nullptr, &device_);
    deviceKnown_ = true;
  }
  return SetupDiGetDeviceRegistryPropertyA(set_.Get(), &device_, property, nullptr, buffer, size, nullptr) != FALSE;
}

}  // namespace zel::probes
