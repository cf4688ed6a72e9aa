// Locating the certificate inside a file of the platform's serialized
// certificate store element format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zel::certstore {

struct ByteRange {
  size_t offset;
  size_t length;
};

// The DER bytes of the first certificate element: found by its 8-byte
// marker (property 32, encoding 1) at any offset; the length is the low 16
// bits of the next field. None when there is no marker, the length is 0 or
// the data would run past the end of the file.
std::optional<ByteRange> FindCertificateElement(const std::vector<uint8_t>& file);

}  // namespace zel::certstore
