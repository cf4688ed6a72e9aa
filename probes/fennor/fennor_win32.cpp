// Fennor.dll: counts Fennor tokens from the paths of the present CD-ROM interfaces.
#include <windows.h>
#include <setupapi.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "probes/common/device_interface_classes_win32.h"
#include "probes/common/device_interface_walk_win32.h"
#include "probes/common/probe_export.h"
#include "probes/fennor/fennor_core.h"

namespace {

using zel::probes::kCdromInterfaceClass;

zel::probes::FennorProbe g_probe;

// The interface paths read before the first failing step; nothing when the
// enumeration cannot start.
std::optional<std::vector<std::string>> InterfacePaths() {
  zel::probes::DeviceInterfaceWalk walk(kCdromInterfaceClass, zel::probes::WalkEnd::kAtAnyFailure);
  if (!walk.Started()) return std::nullopt;
  std::vector<std::string> paths;
  while (walk.Next()) {
    std::optional<std::string> path = walk.ReadPath();
    if (!path) break;
    paths.push_back(std::move(*path));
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
