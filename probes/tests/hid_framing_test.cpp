/*
 * Tests FrameHidMessage, which cuts a message into zero-padded 64-byte reports of five header
 * bytes and 59 data bytes, and HidAnswerAssembler, which rebuilds an answer from such reports. In
 * these cases header byte 1 holds length bits 8 to 14 plus 0x80 on the last report. Byte 2 holds
 * the low length byte, byte 3 the report index and byte 4 the data count.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "probes/tullon/core/hid_framing.h"

namespace {

using zel::tullon::FrameHidMessage;
using zel::tullon::HidAnswerAssembler;

std::vector<uint8_t> Counting(size_t size) {
  std::vector<uint8_t> bytes(size);
  std::iota(bytes.begin(), bytes.end(), uint8_t{1});
  return bytes;
}

// Builds the expected report: the header, then the data, then zeros up to the report length.
std::vector<uint8_t> Report(std::vector<uint8_t> header, const uint8_t* data, size_t n, size_t length = 64) {
  header.insert(header.end(), data, data + n);
  header.resize(length, 0);
  return header;
}

TEST(HidFraming, SevenBytesGoInOneReport) {
  std::vector<uint8_t> command = {0x00, 0xA4, 0x00, 0x00, 0x02, 0xA3, 0x12};
  auto reports = FrameHidMessage(command.data(), command.size(), 64);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], Report({0x00, 0x80, 0x07, 0x00, 0x07}, command.data(), 7));
}

// 70 is 0x46: the first report carries 59 (0x3B) bytes, and the last carries the other 11 with the
// end flag.
TEST(HidFraming, SeventyBytesGoInTwoReports) {
  std::vector<uint8_t> message = Counting(70);
  auto reports = FrameHidMessage(message.data(), message.size(), 64);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0], Report({0x00, 0x00, 0x46, 0x00, 0x3B}, message.data(), 59));
  EXPECT_EQ(reports[1], Report({0x00, 0x80, 0x46, 0x01, 0x0B}, message.data() + 59, 11));
}

// 0x123 is 291 bytes, which makes five reports of 59 bytes with 55 in the last; its byte 1 is 0x01
// plus the end flag.
TEST(HidFraming, LongMessagesCarryBitsEightToFourteenOfTheLength) {
  std::vector<uint8_t> message = Counting(0x123);
  auto reports = FrameHidMessage(message.data(), message.size(), 64);
  ASSERT_EQ(reports.size(), 5u);
  EXPECT_EQ(reports[0][1], 0x01);
  EXPECT_EQ(reports[4][1], 0x81);
  EXPECT_EQ(reports[4][2], 0x23);
  EXPECT_EQ(reports[4][3], 4);
  EXPECT_EQ(reports[4][4], 0x123 - 4 * 59);
}

class HidAnswer : public ::testing::Test {
 protected:
  // A one-byte report without the end flag; the assembler passes over these before the real
  // answer.
  std::vector<uint8_t> KeepAlive() {
    const uint8_t busy = 0x60;
    return Report({0x00, 0x00, 0x01, 0x00, 0x01}, &busy, 1);
  }
  std::vector<uint8_t> response = std::vector<uint8_t>(2048, 0);
};

TEST_F(HidAnswer, SkipsKeepAlivesAndAssemblesTheFollowingReports) {
  std::vector<uint8_t> answer = Counting(70);
  HidAnswerAssembler assembler(response.data(), response.size());
  EXPECT_EQ(assembler.Add(KeepAlive().data(), 64), HidAnswerAssembler::Progress::kMore);
  EXPECT_EQ(assembler.Add(KeepAlive().data(), 64), HidAnswerAssembler::Progress::kMore);
  auto reports = FrameHidMessage(answer.data(), answer.size(), 64);
  EXPECT_EQ(assembler.Add(reports[0].data(), 64), HidAnswerAssembler::Progress::kMore);
  EXPECT_EQ(assembler.Add(reports[1].data(), 64), HidAnswerAssembler::Progress::kComplete);
  ASSERT_EQ(assembler.Length(), 70u);
  EXPECT_EQ(std::vector<uint8_t>(response.begin(), response.begin() + 70), answer);
}

// With room for 60, the second report would bring the total to 100, and the length then reports
// 100 plus 256.
TEST_F(HidAnswer, TooLongReportsTheTotalPlus256) {
  std::vector<uint8_t> answer = Counting(100);
  HidAnswerAssembler assembler(response.data(), 60);
  auto reports = FrameHidMessage(answer.data(), answer.size(), 64);
  EXPECT_EQ(assembler.Add(reports[0].data(), 64), HidAnswerAssembler::Progress::kMore);   // 59 of 60
  EXPECT_EQ(assembler.Add(reports[1].data(), 64), HidAnswerAssembler::Progress::kTooLong);
  EXPECT_EQ(assembler.Length(), 100u + 256u);
}

// Byte 4 claims 255 bytes, but a 64-byte report holds only 59, so 59 are taken.
TEST_F(HidAnswer, ACountBeyondTheReportIsBoundedByIt) {
  std::vector<uint8_t> data = Counting(59);
  std::vector<uint8_t> report = Report({0x00, 0x80, 0xFF, 0x00, 0xFF}, data.data(), 59);
  HidAnswerAssembler assembler(response.data(), response.size());
  EXPECT_EQ(assembler.Add(report.data(), 64), HidAnswerAssembler::Progress::kComplete);
  EXPECT_EQ(assembler.Length(), 59u);
}

}  // namespace
