// Fennor.dll: counts Fennor tokens from the paths of the present CD-ROM interfaces.
#include <windows.h>
#include <setupapi.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "probes/common/device_info_set_win32.h"
#include "probes/common/device_interface_classes_win32.h"
#include "probes/common/probe_export.h"
#include "probes/fennor/fennor_core.h"

namespace {

using zel::probes::kCdromInterfaceClass;

zel::probes::FennorProbe g_probe;

// The interface paths read before the first failing step; nothing when the
// enumeration cannot start.
std::optional<std::vector<std::string>> InterfacePaths() {
  zel::probes::UniqueDeviceInfoSet set(
      SetupDiGetClassDevsA(&kCdromInterfaceClass, nullptr, nullptr, zel::probes::kPresentInterfaces));
  if (!set) return std::nullopt;
  std::vector<std::string> paths;
  for (DWORD index = 0;; ++index) {
    SP_DEVICE_INTERFACE_DATA interfaceData = {};
    interfaceData.cbSize = sizeof interfaceData;
    if (!SetupDiEnumDeviceInterfaces(set.Get(), nullptr, &kCdromInterfaceClass, index, &interfaceData)) break;
    DWORD size = 0;
    // Expected to fail for want of room; success ends the walk.
    if (SetupDiGetDeviceInterfaceDetailA(set.Get(), &interfaceData, nullptr, 0, &size, nullptr)) break;
    if (size <= offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath)) break;
    std::vector<DWORD> storage(size / sizeof(DWORD) + 1, 0);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(storage.data());
    detail->cbSize = zel::probes::kInterfaceDetailHeaderSize;
    if (!SetupDiGetDeviceInterfaceDetailA(set.Get(), &interfaceData, detail, size, nullptr, nullptr)) break;
    size_t room = size - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
    paths.emplace_back(detail->DevicePath, strnlen(detail->DevicePath, room));
  }
  return paths;
}

}  // namespace

extern "C" char* __cdecl CK_IsTokenInsert(void) {
  zel::probes::FennorAnswer answer{nullptr, ERROR_INVALID_FUNCTION};
  try {
    answer = g_probe.Answer(InterfacePaths());
  } catch (...) {
    answer = g_probe.Answer(std::nullopt);
  }
  SetLastError(answer.lastError);
  return const_cast<char*>(answer.text);
}
