// A transport reaches tokens one way (HID, CD-ROM, middleware pipe, PC/SC):
// it lists them, opens one into a device record and carries APDUs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "probes/tullon/core/token_platform.h"

namespace zel::tullon {

class TokenTransport;

// One opened device; all empty before it is opened.
struct TokenDevice {
  OsHandle handle = 0;
  TokenTransport* transport = nullptr;
  OsHandle context = 0;  // the smart-card reader transport's PC/SC context
};

class TokenTransport {
 public:
  virtual ~TokenTransport() = default;
  // Writes the reachable device names as a multi-string into `room` bytes;
  // at least the closing empty name when room allows.
  virtual void Enumerate(char* area, size_t room) = 0;
  virtual Status Open(const char* name, TokenDevice* device) = 0;
  // `responseLength`: capacity on entry, received (or needed) length after.
  virtual Status Transmit(const uint8_t* command, size_t size, uint8_t* response, size_t* responseLength,
                          TokenDevice* device) = 0;
  virtual void Close(TokenDevice* device) = 0;
};

// A device record closed through its transport when it goes, whichever way
// the dialogue ends; a failed open may still hold a smart-card context.
class OpenedDevice {
 public:
  OpenedDevice() = default;
  ~OpenedDevice() {
    if (record.transport != nullptr) record.transport->Close(&record);
  }
  OpenedDevice(const OpenedDevice&) = delete;
  OpenedDevice& operator=(const OpenedDevice&) = delete;

  TokenDevice record;
};

}  // namespace zel::tullon
