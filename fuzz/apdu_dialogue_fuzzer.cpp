// The APDU dialogue with a hostile token: every answer comes from the
// fuzzer's bytes, in the size the token chooses, up to the room offered.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "probes/tullon/core/apdu_dialogue.h"

namespace {

class ScriptedToken : public zel::tullon::TokenTransport {
 public:
  explicit ScriptedToken(FuzzedDataProvider& input) : input_(input) {}

  void Enumerate(char* area, size_t room) override {
    if (room > 0) area[0] = '\0';
  }
  zel::tullon::Status Open(const char*, zel::tullon::TokenDevice*) override { return zel::tullon::kOk; }
  zel::tullon::Status Transmit(const uint8_t*, size_t, uint8_t* response, size_t* responseLength,
                               zel::tullon::TokenDevice*) override {
    if (input_.remaining_bytes() == 0) return zel::tullon::kWaitTimeout;
    // A token may claim an answer longer than the room: the transport then
    // reports the needed length without writing it.
    const size_t claimed = input_.ConsumeIntegralInRange<size_t>(0, 2 * zel::tullon::kExchangeCapacity);
    if (claimed > *responseLength) {
      *responseLength = claimed;
      return zel::tullon::kNotEnoughMemory;
    }
    const std::vector<uint8_t> answer = input_.ConsumeBytes<uint8_t>(claimed);
    if (!answer.empty()) std::memcpy(response, answer.data(), answer.size());
    *responseLength = answer.size();
    return zel::tullon::kOk;
  }
  void Close(zel::tullon::TokenDevice*) override {}

 private:
  FuzzedDataProvider& input_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  ScriptedToken token(input);
  zel::tullon::TokenDevice device;
  device.transport = &token;
  const auto typeCode = zel::tullon::ReadTypeCodeText(device);
  if (typeCode) {
    if (typeCode->size() != 4) std::abort();
    zel::tullon::EntryCodeOf(*typeCode);
  }
  return 0;
}
