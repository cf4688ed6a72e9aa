// HID report framing of APDU messages. Each report (as long as the report
// length of its direction): 00, bit 7 = last report | bits 8-14 of the
// total length, bits 0-7 of the total length, sequence number, n, then n
// message bytes and filler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zel::tullon {

inline constexpr size_t kHidReportHeader = 5;

// The output reports that carry `message`, each `reportLength` bytes
// (at least kHidReportHeader + 1); filler bytes are zero.
std::vector<std::vector<uint8_t>> FrameHidMessage(const uint8_t* message, size_t size, size_t reportLength);

// Gathers one answer from input reports into the caller's response area.
class HidAnswerAssembler {
 public:
  enum class Progress { kMore, kComplete, kTooLong };

  HidAnswerAssembler(uint8_t* response, size_t capacity) : response_(response), capacity_(capacity) {}

  // One whole input report. Keep-alives (n = 1, data 0x60) carry nothing.
  Progress Add(const uint8_t* report, size_t reportLength);

  // The answer's length once complete; total + 256 once too long.
  size_t Length() const { return length_; }

 private:
  uint8_t* response_;
  size_t capacity_;
  size_t total_ = 0;
  size_t length_ = 0;
};

}  // namespace zel::tullon
