// Tokens seen as PC/SC smart-card readers.
#pragma once

#include "probes/tullon/core/token_transport.h"

namespace zel::tullon {

// Bytes of reader names Enumerate asks PC/SC for; a name cut off at this bound is dropped by the
// parser.
inline constexpr size_t kReaderListRoom = 1024;

class SmartCardTransport : public TokenTransport {
 public:
  explicit SmartCardTransport(TokenPlatform& platform) : platform_(platform) {}

  void Enumerate(char* area, size_t room) override;
  Status Open(const char* name, TokenDevice* device) override;
  Status Transmit(const uint8_t* command, size_t size, uint8_t* response, size_t* responseLength,
                  TokenDevice* device) override;
  void Close(TokenDevice* device) override;

 private:
  // A reference, so the platform must outlive the transport.
  TokenPlatform& platform_;
};

}  // namespace zel::tullon
