#include "service/envelope_seal.h"

#include <cstdint>
#include <vector>

#include "envelope/quillon.h"

namespace ostrel {

bool SealData(const std::string& data, std::string* envelope) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
  const auto size = static_cast<uint32_t>(data.size());
  uint32_t capacity = 0;
  if (gmEnvelopePacked(nullptr, 0, nullptr, 0, bytes, size, nullptr, &capacity) != 0) return false;
  // One zero byte more than asked for, so the text always ends.
  std::vector<char> buffer(static_cast<size_t>(capacity) + 1, '\0');
  if (gmEnvelopePacked(nullptr, 0, nullptr, 0, bytes, size, buffer.data(), &capacity) != 0) return false;
  envelope->assign(buffer.data());
  return true;
}

}  // namespace ostrel
