// A CD-ROM token's answer area (a two-byte length and the answer) as the
// transport receives it, for a command of the dialogue's shapes.
#include <cstdlib>
#include <vector>

#include "fuzz/scripted_token_platform.h"
#include "probes/tullon/core/apdu_dialogue.h"
#include "probes/tullon/core/cdrom_transport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  ScriptedTokenPlatform platform(input);
  zel::tullon::CdromTransport transport(platform.Platform());
  zel::tullon::TokenDevice device;
  if (transport.Open("cdrom", &device) != zel::tullon::kOk) return 0;
  const std::vector<uint8_t> command = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(1, 12));
  if (command.empty()) return 0;
  // Callers always offer an area; exactly its size, so that a write past it is caught.
  std::vector<uint8_t> response(input.ConsumeIntegralInRange<size_t>(1, zel::tullon::kExchangeCapacity));
  size_t length = response.size();
  const auto status = transport.Transmit(command.data(), command.size(), response.data(), &length, &device);
  if (status == zel::tullon::kOk && length > response.size()) std::abort();
  transport.Close(&device);
  return 0;
}
