/*
 * Checks FindCertificateElement. It walks elements made of a 12-byte header (property, a field
 * written as 1, length, each a little-endian 32-bit value) plus data, and reports where the data
 * of the property-32 element lies. Empty input, another property, zero length, data shorter than
 * the length and a cut header all give no result.
 */
#include "controls/certstore/certificate_file.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using zel::certstore::FindCertificateElement;

std::vector<uint8_t> Element(uint32_t property, uint32_t lengthField, size_t dataBytes) {
  std::vector<uint8_t> bytes;
  for (uint32_t field : {property, 1u, lengthField}) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(field >> shift));
  }
  bytes.resize(bytes.size() + dataBytes, 0x30);
  return bytes;
}

TEST(CertificateElement, IsFoundAfterOtherElementsAtAnyOffset) {
  std::vector<uint8_t> file = {0x07};
  const std::vector<uint8_t> other = Element(3, 4, 4);
  file.insert(file.end(), other.begin(), other.end());
  const std::vector<uint8_t> certificate = Element(32, 5, 5);
  file.insert(file.end(), certificate.begin(), certificate.end());
  const auto range = FindCertificateElement(file);
  ASSERT_TRUE(range);
  // 1 leading byte, plus 16 bytes of the other element, plus 12 header bytes, gives offset 29.
  EXPECT_EQ(range->offset, 1 + other.size() + 12);
  EXPECT_EQ(range->length, 5u);
}

TEST(CertificateElement, UsesOnlyTheLowHalfOfTheLength) {
  // 70000 is 0x11170; its low 16 bits give 0x1170 = 4464, which the data exactly covers.
  const auto range = FindCertificateElement(Element(32, 70000, 4464));
  ASSERT_TRUE(range);
  EXPECT_EQ(range->length, 4464u);
}

struct MissingCase {
  const char* what;
  std::vector<uint8_t> file;
};

class NoCertificate : public ::testing::TestWithParam<MissingCase> {};

TEST_P(NoCertificate, IsReported) { EXPECT_FALSE(FindCertificateElement(GetParam().file)) << GetParam().what; }

INSTANTIATE_TEST_SUITE_P(Cases, NoCertificate,
                         ::testing::Values(MissingCase{"empty", {}}, MissingCase{"other element", Element(3, 4, 4)},
                                           MissingCase{"zero length", Element(32, 0, 4)},
                                           MissingCase{"past the end", Element(32, 9, 8)},
                                           MissingCase{"cut header", {0x20, 0, 0, 0, 1, 0, 0, 0, 4}}));

}  // namespace
