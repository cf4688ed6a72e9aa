// A Tendyron token's chip as the probe sees it: the files A312 (or DF20)
// and A310 with the 18-byte identity record, the token information command
// F0 F6 with the type code at offsets 64 and 65, and GET RESPONSE for
// answers announced with 61 xx.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace zel_testing {

struct ChipConfig {
  uint8_t typeCode[2] = {0x35, 0x31};
  std::string identityMark = "9309";
  uint16_t applicationFile = 0xA312;   // 0xA312, 0xDF20 or 0 for none
  size_t informationLength = 128;      // data bytes of the F0 F6 answer
  size_t readBinaryLimit = 256;        // data bytes one READ BINARY gives at most
  std::set<uint8_t> pendingInstructions;  // answered 61 xx, the data through GET RESPONSE
  std::set<uint8_t> failingInstructions;  // answered 6F 00
};

// A chip answering as a token of this type code ("3531" -> 0x35 0x31).
ChipConfig ChipOfType(const std::string& typeCodeText);

class TendyronChip {
 public:
  explicit TendyronChip(ChipConfig config = ChipConfig());

  std::vector<uint8_t> Answer(const std::vector<uint8_t>& command);

  // Every command received, in order.
  const std::vector<std::vector<uint8_t>>& Commands() const { return commands_; }

 private:
  std::vector<uint8_t> Respond(const std::vector<uint8_t>& command);
  std::vector<uint8_t> Select(const std::vector<uint8_t>& command);
  std::vector<uint8_t> ReadBinary(const std::vector<uint8_t>& command);
  std::vector<uint8_t> Information() const;
  std::vector<uint8_t> GetResponse(const std::vector<uint8_t>& command);

  ChipConfig config_;
  bool applicationSelected_ = false;
  bool identitySelected_ = false;
  std::vector<uint8_t> pending_;
  std::vector<std::vector<uint8_t>> commands_;
};

}  // namespace zel_testing
