/*
 * Talks to tokens exposed as HID devices: lists matching HID interface paths, opens one for
 * overlapped I/O, and carries an APDU as framed output reports, then reads input reports until the
 * answer completes. The report lengths are read on the first successful open and kept in lengths_
 * for every later device; Transmit refuses to run until they leave room for payload. Each exchange
 * flushes the input queue, writes, pauses, then reads up to kHidReportsPerRead reports at a time.
 */
#include "probes/tullon/core/hid_transport.h"

#include <algorithm>
#include <memory>
#include <new>

#include "probes/tullon/core/device_filters.h"
#include "probes/tullon/core/hid_framing.h"
#include "probes/tullon/core/multi_string.h"

namespace zel::tullon {

void HidTransport::Enumerate(char* area, size_t room) {
  MultiStringWriter list(area, room);
  std::vector<std::string> paths;
  // Only interfaces whose class property can be read are asked for; a failed listing leaves the
  // empty list the writer already put in the area.
  if (!platform_.devices.ListPaths(DeviceClass::kHid, true, &paths)) return;
  for (const std::string& path : paths) {
    if (IsTendyronHidPath(path)) list.Append(path);
  }
}

Status HidTransport::Open(const char* name, TokenDevice* device) {
  OsHandle handle = 0;
  if (platform_.files.Open(name, OpenMode::kOverlapped, &handle) != kOk) return kUnknownReader;
  device->handle = handle;
  // feature == 0 marks the lengths as not yet read; when reading fails they stay zero and the next
  // Open tries again.
  if (lengths_.feature == 0) {
    HidReportLengths read;
    if (platform_.hid.ReadReportLengths(handle, &read)) lengths_ = read;
    platform_.hid.SetNumInputBuffers(handle, kHidInputBuffers);
  }
  return kOk;
}

Status HidTransport::Transmit(const uint8_t* command, size_t size, uint8_t* response, size_t* responseLength,
                              TokenDevice* device) {
  // Without the report lengths (or with no room for message bytes) the
  // device cannot be spoken to.
  if (lengths_.output <= kHidReportHeader || lengths_.input <= kHidReportHeader) return kNotSupported;
  // Flushing first drops reports left from an earlier exchange, so they are not taken into this
  // answer.
  platform_.hid.FlushQueue(device->handle);
  Status status = WriteMessage(device->handle, command, size);
  if (status != kOk) return status;
  platform_.clock.Sleep(1);
  return ReadAnswer(device->handle, response, responseLength);
}

Status HidTransport::WriteMessage(OsHandle handle, const uint8_t* command, size_t size) {
  for (const std::vector<uint8_t>& report : FrameHidMessage(command, size, lengths_.output)) {
    Status status = platform_.files.WriteTimed(handle, report.data(), report.size(), kHidIoTimeoutMs);
    if (status != kOk) return status;
  }
  return kOk;
}

Status HidTransport::ReadAnswer(OsHandle handle, uint8_t* response, size_t* responseLength) {
  const size_t reportLength = lengths_.input;
  const size_t readSize = kHidReportsPerRead * reportLength;
  // nothrow new lets an allocation failure come back as kOutOfMemory rather than as an exception.
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[readSize]);
  if (!buffer) return kOutOfMemory;
  HidAnswerAssembler answer(response, *responseLength);
  // The loop ends only on a complete or too-long answer or on a read error; a timeout comes back
  // from ReadTimed as kWaitTimeout.
  for (;;) {
    std::fill(buffer.get(), buffer.get() + readSize, 0);
    size_t received = 0;
    Status status = platform_.files.ReadTimed(handle, buffer.get(), readSize, &received, kHidIoTimeoutMs);
    if (status != kOk) return status;
    // Only whole reports are handed on; e.g. a read of three and a half reports' bytes gives three
    // Add calls and drops the rest.
    for (size_t at = 0; at + reportLength <= received; at += reportLength) {
      switch (answer.Add(buffer.get() + at, reportLength)) {
        case HidAnswerAssembler::Progress::kMore:
          break;
        case HidAnswerAssembler::Progress::kComplete:
          *responseLength = answer.Length();
          return kOk;
        case HidAnswerAssembler::Progress::kTooLong:
          *responseLength = answer.Length();
          // Pending input is cancelled so the unread rest of the answer is not left in flight;
          // responseLength holds the larger length from the assembler.
          platform_.files.CancelIo(handle);
          return kNotEnoughMemory;
      }
    }
  }
}

void HidTransport::Close(TokenDevice* device) {
  // Zeroing the handle lets Close run twice without closing anything twice.
  if (device->handle != 0) platform_.files.Close(device->handle);
  device->handle = 0;
}

}  // namespace zel::tullon
