/*
 * Carries APDUs to tokens that show up as CD-ROM drives. Enumerate writes the CD-ROM interface
 * paths that pass the Tendyron filter into a multi-string area. Open and Close keep a shared file
 * handle in the TokenDevice. Transmit sends the command with vendor operation F1 and reads the
 * answer area back with F2. All device access goes through the TokenPlatform bindings given at
 * construction.
 */
#include "probes/tullon/core/cdrom_transport.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "probes/tullon/core/device_filters.h"
#include "probes/tullon/core/multi_string.h"

namespace zel::tullon {

namespace {

constexpr size_t kLengthField = 2;
constexpr size_t kExtendedExtra = 16;

// The first two bytes of the area are the answer length, big-endian.
size_t AnswerLengthField(const std::vector<uint8_t>& area) { return (size_t{area[0]} << 8) | area[1]; }

}  // namespace

size_t ExpectedAnswerLength(const uint8_t* command, size_t size) {
  // For example, the bytes 00 A4 00 00 00 01 00 have an extended Le of (1 << 8) + 0 = 256, so 256
  // + 16 = 272.
  if (size >= 7 && command[4] == 0) return (size_t{command[5]} << 8) + command[6] + kExtendedExtra;
  if (size == 5 && command[4] != 0) return command[4];
  return 0;
}

void CdromTransport::Enumerate(char* area, size_t room) {
  MultiStringWriter list(area, room);
  std::vector<std::string> paths;
  // When the listing fails, nothing is appended to the area.
  if (!platform_.devices.ListPaths(DeviceClass::kCdrom, CdromNeedsClassProperty(platform_.version), &paths)) return;
  for (const std::string& path : paths) {
    if (IsTendyronCdromPath(path)) list.Append(path);
  }
}

Status CdromTransport::Open(const char* name, TokenDevice* device) {
  OsHandle handle = 0;
  if (platform_.files.Open(name, OpenMode::kShared, &handle) != kOk) return kUnknownReader;
  device->handle = handle;
  return kOk;
}

Status CdromTransport::Request(OsHandle handle, uint8_t operation, bool dataIn, uint8_t* data, size_t size) {
  PassThroughRequest request;
  request.operation = operation;
  request.dataIn = dataIn;
  request.data = data;
  request.size = static_cast<uint32_t>(size);
  uint8_t scsiStatus = 0;
  if (!platform_.scsi.PassThrough(handle, request, &scsiStatus) || scsiStatus != 0) return kNotReady;
  return kOk;
}

Status CdromTransport::Transmit(const uint8_t* command, size_t size, uint8_t* response, size_t* responseLength,
                                TokenDevice* device) {
  // The command is copied because Request takes a writable buffer.
  std::vector<uint8_t> sent(command, command + size);
  Status status = Request(device->handle, kScsiSendApdu, false, sent.data(), sent.size());
  if (status != kOk) return status;

  // Both receives are bounded by the answer area.
  const size_t expected = ExpectedAnswerLength(command, size);
  std::vector<uint8_t> area(kCdromAnswerArea, 0);
  // The first receive asks for the expected length plus 4, which leaves room for the length field
  // and the status word. If the length field reports more than expected plus 2, a second receive
  // reads length plus 2. For example, with expected 0, the first receive reads 4 bytes; a 10-byte
  // answer reports 10, which is more than 2, so 12 bytes are read again.
  status = Request(device->handle, kScsiReceiveAnswer, true, area.data(), std::min(expected + 4, area.size()));
  size_t length = AnswerLengthField(area);
  if (length > expected + 2) {
    status = Request(device->handle, kScsiReceiveAnswer, true, area.data(), std::min(length + 2, area.size()));
    length = AnswerLengthField(area);
  }
  if (status != kOk) return status;
  // When the answer does not fit, responseLength carries the length that was needed.
  if (length > *responseLength || length > area.size() - kLengthField) {
    *responseLength = length;
    return kNotEnoughMemory;
  }
  std::memcpy(response, area.data() + kLengthField, length);
  *responseLength = length;
  return kOk;
}

void CdromTransport::Close(TokenDevice* device) {
  if (device->handle != 0) platform_.files.Close(device->handle);
  device->handle = 0;
}

}  // namespace zel::tullon
