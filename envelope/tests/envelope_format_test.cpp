/*
 * Checks the envelope's byte layout: sizes from ComputeEnvelopeSizes, tag and length bytes from
 * WriteEnvelopeFraming, and ParseEnvelope finding each element again from those bytes alone.
 */
#include "envelope/envelope_format.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using quillon::ComputeEnvelopeSizes;
using quillon::EnvelopeSizes;

TEST(EnvelopeFormat, FramingUsesTheFixedLengthForms) {
  EnvelopeSizes sizes;
  // With a 16-byte key, no data and a 32-byte digest, the data is padded to one 16-byte block and
  // the body is (3+113)+(4+16)+(3+32) = 171 bytes, so Total is 4 + 171 = 175.
  ASSERT_TRUE(ComputeEnvelopeSizes(16, 0, 32, &sizes));
  EXPECT_EQ(sizes.keyElement, 113u);
  EXPECT_EQ(sizes.dataElement, 16u);
  EXPECT_EQ(sizes.body, 171u);
  std::vector<uint8_t> envelope(sizes.Total(), 0xEE);
  quillon::WriteEnvelopeFraming(sizes, envelope.data());
  // The sequence uses 0x82 with two length bytes even for 171 (0x00AB), and so does the data
  // element; the key and digest elements use 0x81 with one byte.
  const std::vector<uint8_t> head = {0x30, 0x82, 0x00, 0xAB, 0x04, 0x81, 0x71};
  EXPECT_EQ(std::vector<uint8_t>(envelope.begin(), envelope.begin() + 7), head);
  EXPECT_EQ(envelope[120], 0x04);
  EXPECT_EQ(envelope[121], 0x82);
  EXPECT_EQ(envelope[122], 0x00);
  EXPECT_EQ(envelope[123], 0x10);
  EXPECT_EQ(envelope[140], 0x04);
  EXPECT_EQ(envelope[141], 0x81);
  EXPECT_EQ(envelope[142], 0x20);

  quillon::EnvelopeView view;
  // Every content byte is still 0xEE here, so parsing is judged on the framing alone.
  ASSERT_EQ(quillon::ParseEnvelope(envelope.data(), envelope.size(), &view), quillon::ParseResult::kOk);
  EXPECT_EQ(view.keyElement, envelope.data() + 7);
  EXPECT_EQ(view.dataElement, envelope.data() + 124);
  EXPECT_EQ(view.digest, envelope.data() + 143);
  EXPECT_EQ(view.digestSize, 32u);
}

TEST(EnvelopeFormat, ZeroKeyLengthHasNoLayout) {
  EnvelopeSizes sizes;
  EXPECT_FALSE(ComputeEnvelopeSizes(0, 10, 32, &sizes));
  EXPECT_FALSE(ComputeEnvelopeSizes(16, 10, 256, &sizes));
}

}  // namespace
