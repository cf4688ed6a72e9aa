// Owner of a SetupAPI device information set.
#pragma once

#include <windows.h>
#include <setupapi.h>

#include "common/win/unique_handle.h"

namespace zel::probes {

struct DeviceInfoSetTraits {
  using Type = HDEVINFO;
  static Type Invalid() { return INVALID_HANDLE_VALUE; }
  static bool IsValid(Type set) { return set != nullptr && set != INVALID_HANDLE_VALUE; }
  static void Close(Type set) { SetupDiDestroyDeviceInfoList(set); }
};

using UniqueDeviceInfoSet = zel::UniqueResource<DeviceInfoSetTraits>;

// SP_DEVICE_INTERFACE_DETAIL_DATA_A.cbSize of a 32-bit process: the DWORD
// and the first character.
inline constexpr DWORD kInterfaceDetailHeaderSize = 5;

}  // namespace zel::probes
