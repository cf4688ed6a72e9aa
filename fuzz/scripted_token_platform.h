// The token stand-in platform with a hostile device behind it: HID input
// reports, CD-ROM answer areas and middleware replies come from the
// fuzzer's bytes. A device that has nothing more to say times out, as a
// real one would.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <vector>

#include "testing/token_simulator/simulated_platform.h"

class ScriptedTokenPlatform : public zel_testing::SimulatedTokenPlatform {
 public:
  explicit ScriptedTokenPlatform(FuzzedDataProvider& input) : input_(input) {}

  Status Open(const std::string&, zel::tullon::OpenMode, OsHandle* handle) override {
    *handle = kDevice;
    return zel::tullon::kOk;
  }
  void Close(OsHandle) override {}

  bool ReadReportLengths(OsHandle, zel::tullon::HidReportLengths* lengths) override {
    lengths->input = input_.ConsumeIntegralInRange<uint16_t>(0, 300);
    lengths->output = input_.ConsumeIntegralInRange<uint16_t>(0, 300);
    lengths->feature = 1;
    return true;
  }
  bool FlushQueue(OsHandle) override { return true; }
  Status WriteTimed(OsHandle, const uint8_t*, size_t, uint32_t) override { return zel::tullon::kOk; }

  Status ReadTimed(OsHandle, uint8_t* buffer, size_t size, size_t* received, uint32_t) override {
    if (size == 0 || input_.remaining_bytes() == 0) return zel::tullon::kWaitTimeout;
    *received = Fill(buffer, size);
    return zel::tullon::kOk;
  }

  bool PassThrough(OsHandle, const zel::tullon::PassThroughRequest& request, uint8_t* scsiStatus) override {
    *scsiStatus = 0;
    if (request.dataIn) Fill(request.data, request.size);
    return true;
  }

  Status Call(const std::string&, const uint8_t*, size_t, uint8_t* reply, size_t capacity, size_t* received,
              uint32_t) override {
    *received = Fill(reply, capacity);
    return zel::tullon::kOk;
  }

 private:
  static constexpr OsHandle kDevice = 0x10;

  // Up to `room` bytes of the input into `area`; the count written.
  size_t Fill(uint8_t* area, size_t room) {
    const std::vector<uint8_t> bytes = input_.ConsumeBytes<uint8_t>(input_.ConsumeIntegralInRange<size_t>(0, room));
    if (!bytes.empty()) std::memcpy(area, bytes.data(), bytes.size());
    return bytes.size();
  }

  FuzzedDataProvider& input_;
};
