/*
 * Checks that SealData turns an empty, a short and a 500-byte input into a non-empty text of
 * digits and upper-case A to F, and that the built-in SM2 private key opens it back to the same
 * bytes.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "envelope/quillon.h"
#include "service/envelope_seal.h"

namespace ostrel {
namespace {

// The output buffer is one byte longer than the envelope. length goes in as that size and comes
// back as the count of bytes written.
std::string Open(const std::string& envelope) {
  std::vector<uint8_t> key(32);
  uint32_t keyLength = 32;
  EXPECT_EQ(getAsymmetricalPrivateKey(key.data(), &keyLength, QUILLON_KEY_TYPE_SM2), 0);
  std::vector<uint8_t> data(envelope.size() + 1);
  uint32_t length = static_cast<uint32_t>(data.size());
  EXPECT_EQ(gmEnvelopeUnpacked(key.data(), keyLength, envelope.data(), static_cast<uint32_t>(envelope.size()),
                               data.data(), &length),
            0);
  return std::string(data.begin(), data.begin() + length);
}

TEST(SealData, GivesUpperCaseHexThatOpensWithTheBuiltinPrivateKey) {
  for (const std::string& data : {std::string(), std::string("a=1&b=2"), std::string(500, 'z')}) {
    std::string envelope;
    ASSERT_TRUE(SealData(data, &envelope));
    ASSERT_FALSE(envelope.empty());
    for (char c : envelope) ASSERT_TRUE(std::isdigit(c) || (c >= 'A' && c <= 'F')) << envelope;
    EXPECT_EQ(Open(envelope), data);
  }
}

}  // namespace
}  // namespace ostrel
