// The envelope's binary form as a server or a caller hands it in: the
// element views must stay inside the bytes given.
#include <cstdlib>
#include <vector>

#include "envelope/envelope_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly `size` bytes, so that a read past the end is caught.
  const std::vector<uint8_t> envelope(data, data + size);
  quillon::EnvelopeView view{};
  if (quillon::ParseEnvelope(envelope.data(), envelope.size(), &view) != quillon::ParseResult::kOk) return 0;
  const uint8_t* end = envelope.data() + envelope.size();
  for (auto [element, length] : {std::pair{view.keyElement, view.keyElementSize},
                                 std::pair{view.dataElement, view.dataElementSize},
                                 std::pair{view.digest, view.digestSize}}) {
    if (element < envelope.data() || length > static_cast<size_t>(end - element)) std::abort();
  }
  return 0;
}
