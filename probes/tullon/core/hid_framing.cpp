/*
 * Splits an outgoing message into fixed-length HID reports and rebuilds an incoming answer from
 * reports. Both sides use the five-byte header: last-report flag with the length's high bits, the
 * length's low byte, a sequence number and a payload count. HidAnswerAssembler is fed reports in
 * arrival order and copies each payload straight into the caller's buffer, keeping a running
 * total.
 */
#include "probes/tullon/core/hid_framing.h"

#include <algorithm>
#include <cstring>

namespace zel::tullon {

namespace {

constexpr uint8_t kLastReport = 0x80;
constexpr uint8_t kKeepAlive = 0x60;
// A too-long answer reports this much more than it has seen.
constexpr size_t kTooLongMargin = 256;

}  // namespace

std::vector<std::vector<uint8_t>> FrameHidMessage(const uint8_t* message, size_t size, size_t reportLength) {
  std::vector<std::vector<uint8_t>> reports;
  // Callers must pass reportLength above kHidReportHeader; e.g. 64 gives 59 message bytes per
  // report.
  const size_t perReport = reportLength - kHidReportHeader;
  size_t sent = 0;
  uint8_t sequence = 0;
  // A do-while, so an empty message still yields one report, marked last, with n = 0.
  do {
    size_t n = std::min(size - sent, perReport);
    bool last = sent + n == size;
    std::vector<uint8_t> report(reportLength, 0);
    // Only 15 bits of the total length fit, the top bit carrying the last flag; e.g. size 300
    // gives 0x01 and 0x2C, with 0x80 added on the last report.
    report[1] = static_cast<uint8_t>(((size >> 8) & 0x7F) | (last ? kLastReport : 0));
    report[2] = static_cast<uint8_t>(size & 0xFF);
    // The sequence byte wraps to 0 after 255.
    report[3] = sequence++;
    report[4] = static_cast<uint8_t>(n);
    if (n > 0) std::memcpy(report.data() + kHidReportHeader, message + sent, n);
    sent += n;
    reports.push_back(std::move(report));
  } while (sent < size);
  return reports;
}

HidAnswerAssembler::Progress HidAnswerAssembler::Add(const uint8_t* report, size_t reportLength) {
  // A report no longer than the header has no payload and is skipped without ending the answer.
  if (reportLength <= kHidReportHeader) return Progress::kMore;
  // A count larger than the report itself is bounded by the report.
  size_t n = std::min<size_t>(report[4], reportLength - kHidReportHeader);
  const uint8_t* data = report + kHidReportHeader;
  if (n == 1 && data[0] == kKeepAlive) return Progress::kMore;
  // Overflow stops copying but the total still grows, e.g. capacity 100, 90 taken and n 59 give
  // total 149 and length 149 + 256 = 405.
  if (total_ + n > capacity_) {
    total_ += n;
    length_ = total_ + kTooLongMargin;
    return Progress::kTooLong;
  }
  if (n > 0) std::memcpy(response_ + total_, data, n);
  total_ += n;
  // Only the last-report flag in byte 1 ends the answer; the total length in bytes 1 and 2 is not
  // compared with what arrived.
  if ((report[1] & kLastReport) == 0) return Progress::kMore;
  length_ = total_;
  return Progress::kComplete;
}

}  // namespace zel::tullon
