#include "controls/certstore/certificate_file.h"

#include <algorithm>

namespace zel::certstore {

std::optional<ByteRange> FindCertificateElement(const std::vector<uint8_t>& file) {
  static const uint8_t kMarker[] = {0x20, 0, 0, 0, 0x01, 0, 0, 0};
  const auto marker = std::search(file.begin(), file.end(), std::begin(kMarker), std::end(kMarker));
  if (marker == file.end()) return std::nullopt;
  const size_t position = static_cast<size_t>(marker - file.begin());
  // The length field's high half is never read.
  if (file.size() < position + 12) return std::nullopt;
  const size_t length = file[position + 8] + 256u * file[position + 9];
  if (length == 0 || position + 12 + length > file.size()) return std::nullopt;
  return ByteRange{position + 12, length};
}

}  // namespace zel::certstore
