// The service's log on Windows: ZELAutoUpdateService.log beside the
// executable, under the named log mutex.
#pragma once

#include <string>

#include "service/service_log.h"

namespace ostrel {

// The folder of the running executable, with its trailing backslash.
std::string ModuleDirectory();

// The one log of the process, created on first use.
ServiceLog& TheServiceLog();

}  // namespace ostrel
