// Tokens seen as USB HID devices; APDUs travel in framed reports.
#pragma once

#include "probes/tullon/core/token_transport.h"

namespace zel::tullon {

inline constexpr uint32_t kHidIoTimeoutMs = 8000;
inline constexpr uint32_t kHidInputBuffers = 512;
// One read asks for this many input reports at most.
inline constexpr size_t kHidReportsPerRead = 8;

class HidTransport : public TokenTransport {
 public:
  explicit HidTransport(TokenPlatform& platform) : platform_(platform) {}

  void Enumerate(char* area, size_t room) override;
  Status Open(const char* name, TokenDevice* device) override;
  Status Transmit(const uint8_t* command, size_t size, uint8_t* response, size_t* responseLength,
                  TokenDevice* device) override;
  void Close(TokenDevice* device) override;

  // Read from the first token opened and used for every later one.
  const HidReportLengths& ReportLengths() const { return lengths_; }

 private:
  Status WriteMessage(OsHandle handle, const uint8_t* command, size_t size);
  Status ReadAnswer(OsHandle handle, uint8_t* response, size_t* responseLength);

  TokenPlatform& platform_;
  HidReportLengths lengths_;
};

}  // namespace zel::tullon
