// Tokens seen as CD-ROM drives; APDUs travel in two vendor SCSI commands
// sent with SCSI pass-through.
#pragma once

#include "probes/tullon/core/token_transport.h"

namespace zel::tullon {

inline constexpr uint8_t kScsiSendApdu = 0xF1;
inline constexpr uint8_t kScsiReceiveAnswer = 0xF2;
// The answer area: a two-byte big-endian length and the answer.
inline constexpr size_t kCdromAnswerArea = 4096;

// The answer length the token is expected to give for a command: extended
// Le plus 16 for the extended form, the short Le for a 5-byte command,
// otherwise none.
size_t ExpectedAnswerLength(const uint8_t* command, size_t size);

class CdromTransport : public TokenTransport {
 public:
  explicit CdromTransport(TokenPlatform& platform) : platform_(platform) {}

  void Enumerate(char* area, size_t room) override;
  Status Open(const char* name, TokenDevice* device) override;
  Status Transmit(const uint8_t* command, size_t size, uint8_t* response, size_t* responseLength,
                  TokenDevice* device) override;
  void Close(TokenDevice* device) override;

 private:
  Status Request(OsHandle handle, uint8_t operation, bool dataIn, uint8_t* data, size_t size);

  TokenPlatform& platform_;
};

}  // namespace zel::tullon
