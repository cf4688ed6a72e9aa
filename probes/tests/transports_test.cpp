/*
 * Unit tests for the four token transports and the slot list that combines them. Each test runs
 * against a simulated platform, then inspects the counters and recordings that platform keeps:
 * written HID reports, SCSI requests, sleeps, card calls and open contexts. Send and Listed wrap
 * Transmit and Enumerate. Send hands the transport a response buffer and clips the reported length
 * to it; Listed fills a marked area and parses it as a multi-string. Fixtures add a simulated
 * device with world.Add before opening it, and tests change the world's settings between Open and
 * the call they examine.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probes/tests/token_names.h"
#include "probes/tullon/core/multi_string.h"
#include "probes/tullon/core/transport_slots.h"
#include "testing/token_simulator/simulated_platform.h"

namespace {

using namespace zel::tullon;
using namespace probes_test;
using zel_testing::ChipOfType;
using zel_testing::SimulatedTokenPlatform;
using zel_testing::Via;

// Command byte sequences shared by the tests; kSuccess is the whole answer expected when a command
// returns no data.
const std::vector<uint8_t> kSelectA312 = {0x00, 0xA4, 0x00, 0x00, 0x02, 0xA3, 0x12};
const std::vector<uint8_t> kReadIdentity = {0x00, 0xB0, 0x00, 0x00, 0x12};
const std::vector<uint8_t> kInformation = {0xF0, 0xF6, 0x00, 0x00, 0x00};
const std::vector<uint8_t> kSuccess = {0x90, 0x00};

// length goes in as the buffer's capacity and comes back as the answer length. The std::min keeps
// the resize within the buffer when a failing transport reports a larger needed length: with
// capacity 100 and a reported 130, the vector stays 100 long instead of growing with zeros.
std::vector<uint8_t> Send(TokenTransport& transport, TokenDevice& device, const std::vector<uint8_t>& command,
                          Status* status, size_t capacity = 2048) {
  std::vector<uint8_t> response(capacity);
  size_t length = response.size();
  *status = transport.Transmit(command.data(), command.size(), response.data(), &length, &device);
  response.resize(std::min(length, capacity));
  return response;
}

// The area is pre-filled with 'x' so that bytes Enumerate leaves unwritten cannot pass for NUL
// terminators.
std::vector<std::string> Listed(TokenTransport& transport) {
  std::vector<char> area(1024, 'x');
  transport.Enumerate(area.data(), area.size());
  return ParseMultiString(area.data(), area.size());
}

// Adds one simulated HID chip of type "3531" and opens it before each test; device keeps the
// handle for the test's Transmit calls.
class HidTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.Add(Via::kHid, kHidPath, ChipOfType("3531"));
    ASSERT_EQ(hid.Open(kHidPath, &device), kOk);
  }
  SimulatedTokenPlatform world;
  HidTransport hid{world.Platform()};
  TokenDevice device;
};

TEST_F(HidTransportTest, SendsTheCommandInFramedReportsAndAssemblesTheAnswer) {
  Status status;
  EXPECT_EQ(Send(hid, device, kSelectA312, &status), kSuccess);
  EXPECT_EQ(status, kOk);
  ASSERT_EQ(world.hidWritten.size(), 1u);
  // The single 64-byte report must hold a five-byte prefix, then the seven command bytes, then
  // zeros; the exchange must record exactly one sleep, of 1.
  std::vector<uint8_t> expected = {0x00, 0x80, 0x07, 0x00, 0x07};
  expected.insert(expected.end(), kSelectA312.begin(), kSelectA312.end());
  expected.resize(64, 0);
  EXPECT_EQ(world.hidWritten[0], expected);
  EXPECT_EQ(world.sleeps, std::vector<uint32_t>{1});
}

// A second open of the same path must not query the report capabilities or set the input buffer
// again: both counters stay at 1 from SetUp, and the output length cached by the first open is
// still 64.
TEST_F(HidTransportTest, ReadsTheReportLengthsOnlyOnTheFirstOpen) {
  TokenDevice second;
  ASSERT_EQ(hid.Open(kHidPath, &second), kOk);
  EXPECT_EQ(world.capsReads, 1);
  EXPECT_EQ(world.inputBufferSettings, 1);
  EXPECT_EQ(hid.ReportLengths().output, 64);
  hid.Close(&second);
  EXPECT_EQ(second.handle, 0u);
}

TEST_F(HidTransportTest, TakesSeveralReportsPerRead) {
  // With three reports delivered per read, the 20-byte answer must still arrive whole; the two
  // selects before the read are the same as in SelectIdentity below.
  world.hidReportsPerRead = 3;
  Status status;
  Send(hid, device, kSelectA312, &status);
  Send(hid, device, {0x00, 0xA4, 0x00, 0x00, 0x02, 0xA3, 0x10}, &status);
  // 18 bytes of the record and the status word.
  std::vector<uint8_t> answer = Send(hid, device, kReadIdentity, &status);
  ASSERT_EQ(status, kOk);
  ASSERT_EQ(answer.size(), 20u);
  EXPECT_EQ(std::string(answer.begin(), answer.begin() + 4), "9309");
}

TEST(HidTransportKeepAlive, AnswerAfterKeepAlivesIsTheFollowingReportsOnly) {
  SimulatedTokenPlatform world;
  // The chip sends four keep-alive reports before its answer, and the answer must still be exactly
  // kSuccess.
  world.Add(Via::kHid, kHidPath, ChipOfType("3531")).keepAlives = 4;
  HidTransport hid(world.Platform());
  TokenDevice device;
  ASSERT_EQ(hid.Open(kHidPath, &device), kOk);
  Status status;
  EXPECT_EQ(Send(hid, device, kSelectA312, &status), kSuccess);
  EXPECT_EQ(status, kOk);
}

TEST_F(HidTransportTest, AnAnswerBeyondTheCapacityFailsWithTheNeededLengthPlus256) {
  Status status;
  Send(hid, device, kSelectA312, &status);
  std::vector<uint8_t> response(100);
  // The buffer is 100 bytes, but length tells Transmit the capacity is 60. The expected needed
  // length adds 256 to the 118 bytes counted once that capacity is passed, and one outstanding I/O
  // must be cancelled.
  size_t length = 60;
  status = hid.Transmit(kInformation.data(), kInformation.size(), response.data(), &length, &device);
  EXPECT_EQ(status, kNotEnoughMemory);
  EXPECT_EQ(length, 59u + 59u + 256u);  // the total when the capacity is passed
  EXPECT_EQ(world.cancelledIo, 1);
}

TEST(HidTransportCaps, UnreadableReportLengthsLeaveTheDeviceListedButUnusable) {
  SimulatedTokenPlatform world;
  // With the report capabilities unreadable, the path is still listed and opens, but Transmit
  // fails before any report is written.
  world.hidCapsReadable = false;
  world.Add(Via::kHid, kHidPath);
  HidTransport hid(world.Platform());
  EXPECT_EQ(Listed(hid), std::vector<std::string>{kHidPath});
  TokenDevice device;
  ASSERT_EQ(hid.Open(kHidPath, &device), kOk);
  Status status;
  Send(hid, device, kSelectA312, &status);
  EXPECT_NE(status, kOk);
  EXPECT_TRUE(world.hidWritten.empty());
}

// With no device added, Open must return kUnknownReader and leave the handle 0.
TEST(HidTransportOpen, AMissingDeviceIsAnUnknownReader) {
  SimulatedTokenPlatform world;
  HidTransport hid(world.Platform());
  TokenDevice device;
  EXPECT_EQ(hid.Open(kHidPath, &device), kUnknownReader);
  EXPECT_EQ(device.handle, 0u);
}

// Use must come first in each test because the chip configuration varies; SelectIdentity sends the
// same two selects as the HID test, then clears the recorded SCSI requests so that only the later
// command is checked.
class CdromTransportTest : public ::testing::Test {
 protected:
  void Use(zel_testing::ChipConfig chip) {
    world.Add(Via::kCdrom, kCdromPath, std::move(chip));
    ASSERT_EQ(cdrom.Open(kCdromPath, &device), kOk);
  }
  void SelectIdentity() {
    Status status;
    Send(cdrom, device, kSelectA312, &status);
    Send(cdrom, device, {0x00, 0xA4, 0x00, 0x00, 0x02, 0xA3, 0x10}, &status);
    world.scsiRequests.clear();
  }
  // Renders each record as operation, direction and size, e.g. "F1 out 5" for a five-byte write
  // with operation 0xF1; any other operation prints as F2.
  static std::vector<std::string> Requests(const std::vector<zel_testing::ScsiRecord>& records) {
    std::vector<std::string> text;
    for (const auto& r : records) {
      text.push_back((r.operation == 0xF1 ? "F1 " : "F2 ") + std::string(r.dataIn ? "in " : "out ") +
                     std::to_string(r.size));
    }
    return text;
  }
  SimulatedTokenPlatform world;
  CdromTransport cdrom{world.Platform()};
  TokenDevice device;
};

// A read expecting 18 bytes must produce one 5-byte write and one 22-byte read, of which 20 bytes
// (data and trailer) reach the caller.
TEST_F(CdromTransportTest, ReadBinaryExpects18AndReceives22Bytes) {
  Use(ChipOfType("3531"));
  SelectIdentity();
  Status status;
  std::vector<uint8_t> answer = Send(cdrom, device, kReadIdentity, &status);
  EXPECT_EQ(status, kOk);
  EXPECT_EQ(answer.size(), 20u);
  EXPECT_EQ(Requests(world.scsiRequests), (std::vector<std::string>{"F1 out 5", "F2 in 22"}));
}

// A select, which expects no data, must be followed by a single 4-byte read.
TEST_F(CdromTransportTest, SelectExpectsNothingAndReceives4Bytes) {
  Use(ChipOfType("3531"));
  Status status;
  EXPECT_EQ(Send(cdrom, device, kSelectA312, &status), kSuccess);
  EXPECT_EQ(Requests(world.scsiRequests), (std::vector<std::string>{"F1 out 7", "F2 in 4"}));
}

TEST_F(CdromTransportTest, ALongerAnswerIsReceivedAgainWhole) {
  zel_testing::ChipConfig chip = ChipOfType("3531");
  // The first 4-byte read is then not enough, so the test expects a second, 22-byte read that
  // returns the answer whole.
  chip.informationLength = 18;  // length field 20
  Use(chip);
  Status status;
  std::vector<uint8_t> answer = Send(cdrom, device, kInformation, &status);
  EXPECT_EQ(status, kOk);
  EXPECT_EQ(answer.size(), 20u);
  EXPECT_EQ(Requests(world.scsiRequests), (std::vector<std::string>{"F1 out 5", "F2 in 4", "F2 in 22"}));
}

TEST_F(CdromTransportTest, AnAnswerBeyondTheCallersCapacityIsNotCopied) {
  Use(ChipOfType("3531"));
  Status status;
  std::vector<uint8_t> response(300, 0xEE);
  // The transport sees a capacity of 100 but an answer needing 130, so it must fail, report 130
  // and leave the 0xEE fill untouched.
  size_t length = 100;
  status = cdrom.Transmit(kInformation.data(), kInformation.size(), response.data(), &length, &device);
  EXPECT_EQ(status, kNotEnoughMemory);
  EXPECT_EQ(length, 130u);
  EXPECT_EQ(response[0], 0xEE);
}

TEST_F(CdromTransportTest, ANonZeroScsiStatusIsNotReady) {
  Use(ChipOfType("3531"));
  // A SCSI status of 2 must reach the caller as kNotReady.
  world.scsiStatus = 2;
  Status status;
  Send(cdrom, device, kSelectA312, &status);
  EXPECT_EQ(status, kNotReady);
}

TEST(PipeTransport, ABusyListPipeIsCalledFiveTimesHalfASecondApartThenGivesNothing) {
  SimulatedTokenPlatform world;
  world.Add(Via::kPipe, kPipeDevice);
  // With the list pipe busy on every call, listing stops after five calls, sleeps 500 only between
  // them (four sleeps) and lists nothing.
  world.busyListCalls = 5;
  PipeTransport pipe(world.Platform());
  EXPECT_TRUE(Listed(pipe).empty());
  EXPECT_EQ(world.listCalls, 5);
  EXPECT_EQ(world.sleeps, (std::vector<uint32_t>{500, 500, 500, 500}));
}

TEST(PipeTransport, ListsTheMiddlewaresDevicesOnceThePipeIsFree) {
  SimulatedTokenPlatform world;
  world.Add(Via::kPipe, kPipeDevice);
  world.Add(Via::kPipe, kPipeDevice2);
  // Two busy answers, then success: three list calls, and both pipe devices in the order they were
  // added.
  world.busyListCalls = 2;
  PipeTransport pipe(world.Platform());
  EXPECT_EQ(Listed(pipe), (std::vector<std::string>{kPipeDevice, kPipeDevice2}));
  EXPECT_EQ(world.listCalls, 3);
}

TEST(PipeTransport, AListReplyLongerThanTheRoomIsNotTakenAndNothingIsWrittenPastIt) {
  SimulatedTokenPlatform world;
  world.Add(Via::kPipe, kPipeDevice);
  world.Add(Via::kPipe, kPipeDevice2);
  PipeTransport pipe(world.Platform());
  std::vector<char> area(30, 'x');
  // Only 25 of the 30 bytes are offered; byte 25 must keep its 'x' and the offered bytes must
  // parse as an empty list.
  pipe.Enumerate(area.data(), 25);  // the reply needs 42 bytes: the call fails with ERROR_MORE_DATA
  EXPECT_EQ(area[25], 'x');
  EXPECT_TRUE(ParseMultiString(area.data(), 25).empty());
}

// busyOpens is how many opens the world answers busy, instanceFreed whether a pipe instance frees
// up while waiting, and status the expected Open result.
struct PipeOpenCase {
  int busyOpens;
  bool instanceFreed;
  Status status;
};

class PipeOpen : public ::testing::TestWithParam<PipeOpenCase> {};

TEST_P(PipeOpen, RetriesABusyPipeWhileAnInstanceIsFreedUpToFiveAttempts) {
  SimulatedTokenPlatform world;
  world.Add(Via::kPipe, kPipeDevice, ChipOfType("3533"));
  world.busyPipeOpens = GetParam().busyOpens;
  world.pipeInstanceFreed = GetParam().instanceFreed;
  PipeTransport pipe(world.Platform());
  TokenDevice device;
  EXPECT_EQ(pipe.Open(kPipeDevice, &device), GetParam().status);
  EXPECT_EQ(device.handle != 0, GetParam().status == kOk);
}

// Zero or four busy opens still succeed within five attempts; five exhaust them; one busy open
// fails at once when no instance is freed.
INSTANTIATE_TEST_SUITE_P(Cases, PipeOpen,
                         ::testing::Values(PipeOpenCase{0, true, kOk}, PipeOpenCase{4, true, kOk},
                                           PipeOpenCase{5, true, kUnknownReader},
                                           PipeOpenCase{1, false, kUnknownReader}));

// One Transmit carries the whole select and returns kSuccess; Close then zeroes the handle.
TEST(PipeTransport, RelaysOneWholeApduPerWriteAndRead) {
  SimulatedTokenPlatform world;
  world.Add(Via::kPipe, kPipeDevice, ChipOfType("3533"));
  PipeTransport pipe(world.Platform());
  TokenDevice device;
  ASSERT_EQ(pipe.Open(kPipeDevice, &device), kOk);
  Status status;
  EXPECT_EQ(Send(pipe, device, kSelectA312, &status), kSuccess);
  EXPECT_EQ(status, kOk);
  pipe.Close(&device);
  EXPECT_EQ(device.handle, 0u);
}

class SmartCardTransportTest : public ::testing::Test {
 protected:
  // Adds one reader with a chip of type "3532" but does not open it, so that listing can be tested
  // without an open device.
  void SetUp() override { world.Add(Via::kReader, kReader, ChipOfType("3532")); }
  SimulatedTokenPlatform world;
  SmartCardTransport cards{world.Platform()};
  TokenDevice device;
};

// Only the simulated reader is listed, and the context opened for listing is released, leaving
// openContexts at 0.
TEST_F(SmartCardTransportTest, ListsOnlyTheMakersReadersAndReleasesItsContext) {
  EXPECT_EQ(Listed(cards), std::vector<std::string>{kReader});
  EXPECT_EQ(world.openContexts, 0);
}

// One reset answer: the call log must show a reconnect between two transmits, all inside one
// begin/end pair.
TEST_F(SmartCardTransportTest, AResetCardIsReconnectedAndRetriedOnce) {
  ASSERT_EQ(cards.Open(kReader, &device), kOk);
  world.resetCardTransmits = 1;
  Status status;
  EXPECT_EQ(Send(cards, device, kSelectA312, &status), kSuccess);
  EXPECT_EQ(status, kOk);
  EXPECT_EQ(world.cardCalls, (std::vector<std::string>{"begin", "transmit", "reconnect", "transmit", "end"}));
}

// Two reset answers give the same log with no third transmit, and kResetCard is returned to the
// caller.
TEST_F(SmartCardTransportTest, ASecondResetIsNotRetried) {
  ASSERT_EQ(cards.Open(kReader, &device), kOk);
  world.resetCardTransmits = 2;
  Status status;
  Send(cards, device, kSelectA312, &status);
  EXPECT_EQ(status, kResetCard);
  EXPECT_EQ(world.cardCalls, (std::vector<std::string>{"begin", "transmit", "reconnect", "transmit", "end"}));
}

// Open holds one context until Close, which releases it and zeroes both handle and context.
TEST_F(SmartCardTransportTest, CloseDisconnectsAndReleasesTheContext) {
  ASSERT_EQ(cards.Open(kReader, &device), kOk);
  EXPECT_EQ(world.openContexts, 1);
  cards.Close(&device);
  EXPECT_EQ(world.openContexts, 0);
  EXPECT_EQ(device.handle, 0u);
  EXPECT_EQ(device.context, 0u);
}

TEST_F(SmartCardTransportTest, AStoppedServiceListsNothing) {
  world.smartCardServiceRunning = false;
  EXPECT_TRUE(Listed(cards).empty());
}

// administrator and allocateCdroms set the world's user and CD-ROM allocation value; listed is the
// expected device list.
struct SlotWorldCase {
  bool administrator;
  std::optional<std::string> allocateCdroms;
  std::vector<std::string> listed;
};

class DeviceList : public ::testing::TestWithParam<SlotWorldCase> {};

// One device per transport plus a second HID path, which no expected list contains.
TEST_P(DeviceList, ListsHidThenTheSecondSlotThenReaders) {
  SimulatedTokenPlatform world;
  world.administrator = GetParam().administrator;
  world.allocateCdroms = GetParam().allocateCdroms;
  world.Add(Via::kReader, kReader);
  world.Add(Via::kPipe, kPipeDevice);
  world.Add(Via::kCdrom, kCdromPath);
  world.Add(Via::kHid, kHidPath);
  world.Add(Via::kHid, "\\\\?\\hid#vid_1780&pid_0011#1");
  TransportSlots slots(world.Platform());
  std::vector<char> area(kDeviceListRoom, 'x');
  slots.BuildDeviceList(area.data());
  EXPECT_EQ(ParseMultiString(area.data(), area.size()), GetParam().listed);
}

// The second entry is the CD-ROM path for an administrator or when allocateCdroms is "1", and the
// pipe device for a standard user when the value is "0" or absent.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceList,
    ::testing::Values(SlotWorldCase{true, std::nullopt, {kHidPath, kCdromPath, kReader}},
                      SlotWorldCase{false, std::nullopt, {kHidPath, kPipeDevice, kReader}},
                      SlotWorldCase{false, std::string("0"), {kHidPath, kPipeDevice, kReader}},
                      SlotWorldCase{false, std::string("1"), {kHidPath, kCdromPath, kReader}}));

TEST(DeviceListRoom, NamesBeyondTheRoomAreLeftOutWholeAndTheListStaysWithinIt) {
  SimulatedTokenPlatform world;
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) {
    // Each path is kHidPath followed by 100 copies of one letter, from 'a' onward, so every name
    // is distinct and long.
    std::string path = std::string(kHidPath) + std::string(100, 'a' + i);
    world.Add(Via::kHid, path);
    names.push_back(path);
  }
  world.Add(Via::kReader, kReader);
  TransportSlots slots(world.Platform());
  // The area runs 64 bytes past kDeviceListRoom, so any write beyond the room would change the 'x'
  // checked at the end.
  std::vector<char> area(kDeviceListRoom + 64, 'x');
  slots.BuildDeviceList(area.data());
  std::vector<std::string> listed = ParseMultiString(area.data(), kDeviceListRoom);
  // 181 bytes each: five fit in 1024 with the reader's 26 and the closing NUL.
  EXPECT_EQ(listed, (std::vector<std::string>{names[0], names[1], names[2], names[3], names[4], kReader}));
  EXPECT_EQ(area[kDeviceListRoom], 'x');
}

TEST(OpenByName, ANameNoSlotListsIsNoSmartCard) {
  SimulatedTokenPlatform world;
  // The HID path can be listed only once, and BuildDeviceList uses that listing; OpenByName must
  // then fail with kNoSmartCard and record no transport.
  world.Add(Via::kHid, kHidPath).listings = 1;
  TransportSlots slots(world.Platform());
  std::vector<char> area(kDeviceListRoom);
  slots.BuildDeviceList(area.data());
  TokenDevice device;
  EXPECT_EQ(slots.OpenByName(kHidPath, &device), kNoSmartCard);
  EXPECT_EQ(device.transport, nullptr);
}

TEST(OpenByName, ComparesNamesIgnoringCaseAndRecordsTheTransport) {
  SimulatedTokenPlatform world;
  world.Add(Via::kReader, kReader);
  TransportSlots slots(world.Platform());
  TokenDevice device;
  // The upper-case name must match the reader; the transport recorded in device is then used to
  // close it.
  EXPECT_EQ(slots.OpenByName("TENDYRON TENDYRON TOKEN 0", &device), kOk);
  EXPECT_NE(device.transport, nullptr);
  device.transport->Close(&device);
}

}  // namespace
