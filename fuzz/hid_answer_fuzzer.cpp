// A HID token's answer as the transport assembles it from input reports
// of a length the device itself declares.
#include <cstdlib>
#include <vector>

#include "fuzz/scripted_token_platform.h"
#include "probes/tullon/core/apdu_dialogue.h"
#include "probes/tullon/core/hid_transport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  ScriptedTokenPlatform platform(input);
  zel::tullon::HidTransport transport(platform.Platform());
  zel::tullon::TokenDevice device;
  if (transport.Open("hid", &device) != zel::tullon::kOk) return 0;
  static const uint8_t kSelect[] = {0x00, 0xA4, 0x04, 0x00, 0x02, 0xA3, 0x12};
  // Callers always offer an area; exactly its size, so that a write past it is caught.
  std::vector<uint8_t> response(input.ConsumeIntegralInRange<size_t>(1, zel::tullon::kExchangeCapacity));
  size_t length = response.size();
  const auto status = transport.Transmit(kSelect, sizeof kSelect, response.data(), &length, &device);
  if (status == zel::tullon::kOk && length > response.size()) std::abort();
  transport.Close(&device);
  return 0;
}
