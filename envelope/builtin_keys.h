// The key pair carried inside the library. The public key is the one whose
// private key the bank's server opens the service's envelopes with.
#pragma once

#include <cstdint>

namespace quillon {

constexpr uint32_t kPublicKeySize = 64;   // X then Y, no format byte
constexpr uint32_t kPrivateKeySize = 32;  // the private scalar

extern const uint8_t kBuiltinPublicKey[kPublicKeySize];
extern const uint8_t kBuiltinPrivateKey[kPrivateKeySize];

}  // namespace quillon
