// Draxel.dll: counts Draxel tokens from the hardware ids of the present USB devices.
#include <windows.h>
#include <setupapi.h>

#include <optional>
#include <string>
#include <vector>

#include "probes/common/device_interface_classes_win32.h"
#include "probes/common/device_interface_walk_win32.h"
#include "probes/common/probe_export.h"
#include "probes/draxel/draxel_core.h"

namespace {

using zel::probes::kUsbDeviceInterfaceClass;

constexpr DWORD kHardwareIdRoom = 2048;

zel::probes::DraxelProbe g_probe;

// The first (most specific) hardware id of each present USB device; nothing
// when the enumeration cannot start.
std::optional<std::vector<std::string>> FirstHardwareIds() {
  zel::probes::DeviceInterfaceWalk walk(kUsbDeviceInterfaceClass, zel::probes::WalkEnd::kAtNoMoreItems);
  if (!walk.Started()) return std::nullopt;
  std::vector<std::string> ids;
  while (walk.Next()) {
    // Two bytes kept back so the multi-string always ends inside the buffer.
    std::vector<char> hardwareId(kHardwareIdRoom, '\0');
    if (!walk.ReadProperty(SPDRP_HARDWAREID, reinterpret_cast<BYTE*>(hardwareId.data()), kHardwareIdRoom - 2) ||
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
