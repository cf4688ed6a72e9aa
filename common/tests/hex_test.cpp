#include "common/hex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(HexEncode, UpperCaseHighNibbleFirst) {
  const uint8_t bytes[] = {0x00, 0x0F, 0xA5, 0xFF, 0x30};
  EXPECT_EQ(zel::HexEncode(bytes, sizeof bytes), "000FA5FF30");
  EXPECT_EQ(zel::HexEncode(nullptr, 0), "");
}

TEST(HexEncode, TerminatesItsOutput) {
  const uint8_t bytes[] = {0xAB};
  char out[4] = {'x', 'x', 'x', 'x'};
  zel::HexEncodeTo(bytes, 1, out);
  EXPECT_STREQ(out, "AB");
}

struct LenientCase {
  std::string text;
  std::vector<uint8_t> bytes;
};

class HexDecodeLenient : public ::testing::TestWithParam<LenientCase> {};

TEST_P(HexDecodeLenient, DecodesEveryPair) {
  const LenientCase& c = GetParam();
  std::vector<uint8_t> out(c.text.size() / 2, 0xEE);
  zel::HexDecodeLenient(c.text.data(), c.text.size(), out.data());
  EXPECT_EQ(out, c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HexDecodeLenient,
    ::testing::Values(LenientCase{"00ff7F", {0x00, 0xFF, 0x7F}}, LenientCase{"aBcD", {0xAB, 0xCD}},
                      // Characters outside the digits are taken as their code minus '0'.
                      LenientCase{"G0", {0x70}},    // ('G' - '0') * 16 = 23 * 16
                      LenientCase{"0z", {0x4A}},    // 'z' - '0' = 74
                      LenientCase{"  ", {0xF0}}));  // (-16 * 16 - 16) kept to eight bits

}  // namespace
