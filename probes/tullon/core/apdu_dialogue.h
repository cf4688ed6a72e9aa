// The APDU dialogue that tells a Tendyron token's type: select the
// application (A312, else DF20), read the 18-byte identity record from
// A310, check its mark, then ask the token information (F0 F6) whose
// bytes 64 and 65 are the type code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "probes/tullon/core/token_transport.h"

namespace zel::tullon {

inline constexpr size_t kExchangeCapacity = 2048;
inline constexpr size_t kIdentityRecordLength = 18;
inline constexpr size_t kReadBinaryChunk = 238;
inline constexpr size_t kTokenInformationKept = 256;
inline constexpr int kStatusSuccess = 0x9000;
inline constexpr int kStatusFailed = -1;

struct ApduAnswer {
  int status = kStatusFailed;  // SW1 * 256 + SW2, or kStatusFailed
  std::vector<uint8_t> data;   // the bytes before the status word
};

// One command through the device's transport; an answer of exactly 61 xx is
// followed (once) by GET RESPONSE for xx bytes.
ApduAnswer Exchange(TokenDevice& device, const std::vector<uint8_t>& command);

// The four upper-case hexadecimal digits of information bytes 64 and 65;
// nothing when any step of the dialogue fails.
std::optional<std::string> ReadTypeCodeText(TokenDevice& device);

// The entry codes of the result text, in output order.
inline constexpr int kEntryCodes[] = {51, 52, 53};

// 51, 52 or 53 for "3531", "3532" and "3533"; 0 for any other text.
int EntryCodeOf(const std::string& typeCodeText);

}  // namespace zel::tullon
