// The one SetupAPI walk over the present interfaces of a device-interface
// class. Each probe keeps its own rule for a step that fails (skip the
// interface or end the walk); the walk owns the set, the detail record and
// the device's information data.
#pragma once

#include <windows.h>
#include <setupapi.h>

#include <optional>
#include <string>

#include "probes/common/device_info_set_win32.h"

namespace zel::probes {

// What ends the walk when SetupDiEnumDeviceInterfaces fails.
enum class WalkEnd {
  kAtAnyFailure,   // the first failing index ends it
  kAtNoMoreItems,  // only ERROR_NO_MORE_ITEMS ends it; other failures skip the index
};

class DeviceInterfaceWalk {
 public:
  DeviceInterfaceWalk(const GUID& interfaceClass, WalkEnd end);

  // False when SetupDiGetClassDevsA failed: the enumeration could not start.
  bool Started() const { return static_cast<bool>(set_); }

  // Moves to the next interface; false when the walk has ended.
  bool Next();

  // The current interface's device path, read with a detail record sized by
  // SetupAPI (its cbSize the 32-bit header size) together with the device's
  // information data. Nothing when the size query succeeds instead of asking
  // for room, the size leaves no room for a path, or the read fails.
  std::optional<std::string> ReadPath();

  // One registry property of the current interface's device into `buffer`.
  // Without an earlier ReadPath the device's information data comes from a
  // detail query without a buffer.
  bool ReadProperty(DWORD property, BYTE* buffer, DWORD size);

 private:
  const GUID& interfaceClass_;
  WalkEnd end_;
  UniqueDeviceInfoSet set_;
  DWORD index_ = 0;
  SP_DEVICE_INTERFACE_DATA interface_ = {};
  SP_DEVINFO_DATA device_ = {};
  bool deviceKnown_ = false;
};

}  // namespace zel::probes
