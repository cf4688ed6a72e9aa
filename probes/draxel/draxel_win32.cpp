// Draxel.dll: counts Draxel tokens from the hardware ids of the present USB devices.
#include <windows.h>
#include <setupapi.h>

#include <optional>
#include <string>
#include <vector>

#include "probes/common/device_info_set_win32.h"
#include "probes/common/device_interface_classes_win32.h"
#include "probes/common/probe_export.h"
#include "probes/draxel/draxel_core.h"

namespace {

using zel::probes::kUsbDeviceInterfaceClass;

constexpr DWORD kHardwareIdRoom = 2048;

zel::probes::DraxelProbe g_probe;

// The first (most specific) hardware id of each present USB device; nothing
// when the enumeration cannot start.
std::optional<std::vector<std::string>> FirstHardwareIds() {
  zel::probes::UniqueDeviceInfoSet set(
      SetupDiGetClassDevsA(&kUsbDeviceInterfaceClass, nullptr, nullptr, zel::probes::kPresentInterfaces));
  if (!set) return std::nullopt;
  std::vector<std::string> ids;
  for (DWORD index = 0;; ++index) {
    SP_DEVICE_INTERFACE_DATA interfaceData = {};
    interfaceData.cbSize = sizeof interfaceData;
    if (!SetupDiEnumDeviceInterfaces(set.Get(), nullptr, &kUsbDeviceInterfaceClass, index, &interfaceData)) {
      if (GetLastError() == ERROR_NO_MORE_ITEMS) break;
      continue;
    }
    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof device;
    SetupDiGetDeviceInterfaceDetailA(set.Get(), &interfaceData, nullptr, 0, nullptr, &device);
    // Two bytes kept back so the multi-string always ends inside the buffer.
    std::vector<char> hardwareId(kHardwareIdRoom, '\0');
    if (!SetupDiGetDeviceRegistryPropertyA(set.Get(), &device, SPDRP_HARDWAREID, nullptr,
                                           reinterpret_cast<BYTE*>(hardwareId.data()), kHardwareIdRoom - 2,
                                           nullptr) ||
        hardwareId[0] == '\0') {
      continue;
    }
    ids.emplace_back(hardwareId.data());
  }
  return ids;
}

}  // namespace

extern "C" char* __cdecl CK_IsTokenInsert(void) {
  try {
    return const_cast<char*>(g_probe.Answer(FirstHardwareIds()));
  } catch (...) {
    return const_cast<char*>(g_probe.Answer(std::nullopt));
  }
}
