// Quillon's entry points that take text from outside: an envelope to
// open, an SM2 ciphertext to decrypt and a signature to verify, with the
// library's own key pair. The first byte picks the entry point and whether
// the rest goes in as given or as the hexadecimal text of its bytes (which
// reaches past the hexadecimal decoding).
#include <cstdlib>
#include <string>
#include <vector>

#include "common/hex.h"
#include "envelope/quillon.h"

namespace {

std::vector<uint8_t> BuiltinKey(int (*exportKey)(uint8_t*, uint32_t*, int)) {
  std::vector<uint8_t> key(64);
  uint32_t length = static_cast<uint32_t>(key.size());
  if (exportKey(key.data(), &length, QUILLON_KEY_TYPE_SM2) != 0) std::abort();
  key.resize(length);
  return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const std::vector<uint8_t> privateKey = BuiltinKey(getAsymmetricalPrivateKey);
  static const std::vector<uint8_t> publicKey = BuiltinKey(getAsymmetricalPublicKey);
  const uint8_t choice = data[0];
  ++data;
  --size;
  const std::string text = (choice & 1) ? zel::HexEncode(data, size) : std::string(data, data + size);
  const auto textSize = static_cast<uint32_t>(text.size());

  std::vector<uint8_t> out(text.size() + 1);
  uint32_t outSize = static_cast<uint32_t>(out.size());
  int result = -1;
  switch ((choice >> 1) % 3) {
    case 0:
      result = gmEnvelopeUnpacked(privateKey.data(), static_cast<uint32_t>(privateKey.size()), text.data(), textSize,
                         out.data(), &outSize);
      break;
    case 1:
      result = gmPrivateKeyDecrypt(privateKey.data(), static_cast<uint32_t>(privateKey.size()), text.data(), textSize,
                          out.data(), &outSize);
      break;
    default: {
      static const uint8_t kSigned[] = "1234567812345678";
      gmVerify(publicKey.data(), static_cast<uint32_t>(publicKey.size()), kSigned, 16, kSigned, 16, text.data(),
               textSize);
    }
  }
  // What an opening reports as written must fit the room it was given.
  if (result == 0 && outSize > out.size()) std::abort();
  return 0;
}
