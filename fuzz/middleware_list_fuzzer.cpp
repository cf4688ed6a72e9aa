// The token middleware's device-list reply, written into a device list of
// the room the caller gives.
#include <cstdlib>
#include <vector>

#include "fuzz/scripted_token_platform.h"
#include "probes/tullon/core/multi_string.h"
#include "probes/tullon/core/pipe_transport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  ScriptedTokenPlatform platform(input);
  zel::tullon::PipeTransport transport(platform.Platform());
  // Exactly the room given, so that a write past it is caught.
  std::vector<char> area(input.ConsumeIntegralInRange<size_t>(0, 1024), '\x7F');
  transport.Enumerate(area.data(), area.size());
  if (!area.empty()) {
    for (const std::string& name : zel::tullon::ParseMultiString(area.data(), area.size())) {
      if (name.empty()) std::abort();
    }
  }
  return 0;
}
