/*
 * Runs TokenProbe against a simulated platform where each case places chips on the HID, CD-ROM,
 * reader or pipe transports. The tests then check the count text, that every opened context and
 * lock is closed, the order of locks and opens, and the exact command bytes. The Dialogue fixture
 * opens one device through TransportSlots and checks the exchange helpers on their own.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "probes/tests/token_names.h"
#include "probes/tullon/core/apdu_dialogue.h"
#include "probes/tullon/core/device_lock.h"
#include "probes/tullon/core/token_probe.h"
#include "testing/token_simulator/simulated_platform.h"

namespace {

using namespace zel::tullon;
using namespace probes_test;
using zel_testing::ChipConfig;
using zel_testing::ChipOfType;
using zel_testing::SimulatedTokenPlatform;
using zel_testing::Via;

struct ProbeCase {
  const char* name;
  std::function<void(SimulatedTokenPlatform&)> world;
  const char* text;  // null: the probe answers a null pointer
};

// Starts from the named type's default chip and applies the change, if any, so each case alters
// only what it tests.
ChipConfig Chip(const char* type, std::function<void(ChipConfig&)> change = nullptr) {
  ChipConfig chip = ChipOfType(type);
  if (change) change(chip);
  return chip;
}

class ProbeAnswer : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeAnswer, CountsTheTokensByType) {
  SimulatedTokenPlatform world;
  GetParam().world(world);
  TokenProbe probe(world.Platform());
  const char* text = probe.CountTokens();
  if (GetParam().text == nullptr) {
    EXPECT_EQ(text, nullptr) << text;
  } else {
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, GetParam().text);
  }
  // Checked in every case, failing ones included, so no path through the count leaves a context
  // open.
  EXPECT_EQ(world.openContexts, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProbeAnswer,
    ::testing::Values(
        ProbeCase{"NoDevice", [](SimulatedTokenPlatform&) {}, nullptr},
        ProbeCase{"OneHidToken", [](SimulatedTokenPlatform& w) { w.Add(Via::kHid, kHidPath, Chip("3531")); },
                  "51,1"},
        ProbeCase{"ThreeTokensOnThreeTransports",
                  [](SimulatedTokenPlatform& w) {
                    // Two 3531 chips and one 3533 chip across three transports give "51,2:53,1".
                    w.Add(Via::kHid, kHidPath, Chip("3531"));
                    w.Add(Via::kCdrom, kCdromPath, Chip("3533"));
                    w.Add(Via::kReader, kReader, Chip("3531"));
                  },
                  "51,2:53,1"},
        ProbeCase{"ThreeTokensThroughTheMiddleware",
                  [](SimulatedTokenPlatform& w) {
                    // A standard user with no setting gets the pipe as second slot, so the three
                    // pipe devices are counted and the CD-ROM one is not.
                    w.administrator = false;
                    w.Add(Via::kPipe, kPipeDevice, Chip("3531"));
                    w.Add(Via::kPipe, kPipeDevice2, Chip("3533"));
                    w.Add(Via::kPipe, kPipeDevice3, Chip("3531"));
                    w.Add(Via::kCdrom, kCdromPath, Chip("3532"));  // not reached by a standard user
                  },
                  "51,2:53,1"},
        ProbeCase{"OneOfType52", [](SimulatedTokenPlatform& w) { w.Add(Via::kReader, kReader, Chip("3532")); },
                  "52,1"},
        ProbeCase{"UnknownTypeCode", [](SimulatedTokenPlatform& w) { w.Add(Via::kHid, kHidPath, Chip("3534")); },
                  nullptr},
        ProbeCase{"LowerCaseHexIsNoTypeCode",
                  [](SimulatedTokenPlatform& w) {
                    // With one type-code byte changed, the text maps to no entry code, so nothing
                    // is counted.
                    w.Add(Via::kHid, kHidPath, Chip("3531", [](ChipConfig& c) { c.typeCode[1] = 0x3A; }));
                  },
                  nullptr},
        ProbeCase{"UnknownIdentityMark",
                  [](SimulatedTokenPlatform& w) {
                    // An identity mark outside the accepted set makes the chip count nowhere.
                    w.Add(Via::kHid, kHidPath, Chip("3531", [](ChipConfig& c) { c.identityMark = "9310"; }));
                  },
                  nullptr},
        ProbeCase{"EachIdentityMark",
                  [](SimulatedTokenPlatform& w) {
                    // Both marks are accepted, and the two HID paths count as two tokens.
                    w.Add(Via::kHid, kHidPath, Chip("3531", [](ChipConfig& c) { c.identityMark = "9321"; }));
                    w.Add(Via::kHid, kHidPath2, Chip("3531", [](ChipConfig& c) { c.identityMark = "9350"; }));
                  },
                  "51,2"},
        ProbeCase{"SecondApplicationFile",
                  [](SimulatedTokenPlatform& w) {
                    // The chip is still counted through the second application file, which is
                    // tried after the first, as the byte-for-byte test shows.
                    w.Add(Via::kHid, kHidPath, Chip("3533", [](ChipConfig& c) { c.applicationFile = 0xDF20; }));
                  },
                  "53,1"},
        ProbeCase{"NoApplicationFile",
                  [](SimulatedTokenPlatform& w) {
                    // With no application file the chip counts nowhere.
                    w.Add(Via::kHid, kHidPath, Chip("3533", [](ChipConfig& c) { c.applicationFile = 0; }));
                  },
                  nullptr},
        ProbeCase{"AnswersThroughGetResponse",
                  [](SimulatedTokenPlatform& w) {
                    w.Add(Via::kReader, kReader, Chip("3532", [](ChipConfig& c) {
                            // These instructions are first answered with a 61xx status, so each
                            // needs a GET RESPONSE before its data.
                            c.pendingInstructions = {0xA4, 0xB0, 0xF6};
                          }));
                  },
                  "52,1"},
        ProbeCase{"ShortInformationAnswer",
                  [](SimulatedTokenPlatform& w) {
                    // Forty bytes of information read as type code "0000", which maps to no entry.
                    w.Add(Via::kHid, kHidPath, Chip("3531", [](ChipConfig& c) { c.informationLength = 40; }));
                  },
                  nullptr},
        ProbeCase{"InformationCommandFails",
                  [](SimulatedTokenPlatform& w) {
                    // A failing information command, like a failing identity read below, makes the
                    // chip count nowhere.
                    w.Add(Via::kHid, kHidPath, Chip("3531", [](ChipConfig& c) { c.failingInstructions = {0xF6}; }));
                  },
                  nullptr},
        ProbeCase{"IdentityReadFails",
                  [](SimulatedTokenPlatform& w) {
                    w.Add(Via::kHid, kHidPath, Chip("3531", [](ChipConfig& c) { c.failingInstructions = {0xB0}; }));
                  },
                  nullptr},
        ProbeCase{"IdentityReadInPieces",
                  [](SimulatedTokenPlatform& w) {
                    // With reads limited to five bytes, the identity is fetched over several reads
                    // and still counted.
                    w.Add(Via::kCdrom, kCdromPath, Chip("3531", [](ChipConfig& c) { c.readBinaryLimit = 5; }));
                  },
                  "51,1"},
        ProbeCase{"DeviceGoneBeforeItIsOpened",
                  [](SimulatedTokenPlatform& w) {
                    // Listed only once, the HID device is gone by the time it is opened and is
                    // skipped, while the reader still counts.
                    w.Add(Via::kHid, kHidPath, Chip("3531")).listings = 1;
                    w.Add(Via::kReader, kReader, Chip("3533"));
                  },
                  "53,1"},
        ProbeCase{"ReaderOfAnotherMaker",
                  [](SimulatedTokenPlatform& w) { w.Add(Via::kReader, "Other Vendor Reader 1", Chip("3531")); },
                  nullptr}),
    [](const ::testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

// A later call that counts nothing answers null, not the text of the earlier call.
TEST(TokenProbe, ACallThatCountsNothingAfterOneThatCountedAnswersNull) {
  SimulatedTokenPlatform world;
  // Listed by the list build and by the open of the first call only.
  world.Add(Via::kHid, kHidPath, ChipOfType("3531")).listings = 2;
  TokenProbe probe(world.Platform());
  const char* first = probe.CountTokens();
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first, "51,1");
  EXPECT_EQ(probe.CountTokens(), nullptr);
}

// The second call recounts into the same buffer, so the earlier pointer now reads both tokens.
TEST(TokenProbe, TheResultBufferIsTheSameAcrossCalls) {
  SimulatedTokenPlatform world;
  world.Add(Via::kHid, kHidPath, ChipOfType("3531"));
  TokenProbe probe(world.Platform());
  const char* first = probe.CountTokens();
  world.Add(Via::kReader, kReader, ChipOfType("3533"));
  const char* second = probe.CountTokens();
  EXPECT_EQ(first, second);
  EXPECT_STREQ(second, "51,1:53,1");
}

// Each device is locked, opened, closed and unlocked before the next one is touched.
TEST(TokenProbe, TheWholeDialogueRunsUnderTheDevicesMutex) {
  SimulatedTokenPlatform world;
  world.Add(Via::kHid, kHidPath, ChipOfType("3531"));
  world.Add(Via::kReader, kReader, ChipOfType("3533"));
  TokenProbe probe(world.Platform());
  probe.CountTokens();
  const std::string hidMutex = DeviceMutexName(kHidPath);
  // The reader's mutex name also drops the first four characters of the name.
  const std::string readerMutex = "Global\\SharedMemory_Mut_yron Tendyron Token 0";
  EXPECT_EQ(world.events, (std::vector<std::string>{"lock " + hidMutex, std::string("open ") + kHidPath,
                                                     std::string("close ") + kHidPath, "unlock " + hidMutex,
                                                     "lock " + readerMutex, std::string("open ") + kReader,
                                                     std::string("close ") + kReader, "unlock " + readerMutex}));
}

TEST(TokenProbe, ADeviceWhoseMutexStaysHeldCountsNowhereAfterABoundedWait) {
  SimulatedTokenPlatform world;
  world.Add(Via::kHid, kHidPath, ChipOfType("3531"));
  world.Add(Via::kReader, kReader, ChipOfType("3533"));
  // busyLocks keeps this mutex held, so the wait for it runs out and the HID device is skipped.
  world.busyLocks.insert(DeviceMutexName(kHidPath));
  TokenProbe probe(world.Platform());
  const char* text = probe.CountTokens();
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "53,1");
  // One wait per device, the busy one included, each bounded by kDeviceLockWaitMs.
  EXPECT_EQ(world.lockWaits, (std::vector<uint32_t>{kDeviceLockWaitMs, kDeviceLockWaitMs}));
  // The busy device is neither opened nor released; the other one runs as usual.
  const std::string readerMutex = DeviceMutexName(kReader);
  EXPECT_EQ(world.events, (std::vector<std::string>{"lock " + readerMutex, std::string("open ") + kReader,
                                                     std::string("close ") + kReader, "unlock " + readerMutex}));
  // No lock stays open, the busy device's included.
  EXPECT_EQ(world.openLocks, 0);
}

TEST(TokenProbe, EveryDevicesMutexIsClosedAfterItsDialogue) {
  SimulatedTokenPlatform world;
  world.Add(Via::kHid, kHidPath, ChipOfType("3531"));
  world.Add(Via::kCdrom, kCdromPath, ChipOfType("3534"));
  world.Add(Via::kReader, kReader, ChipOfType("3533"));
  TokenProbe probe(world.Platform());
  probe.CountTokens();
  // Every device takes one lock wait, including the 3534 chip that counts nowhere, and every lock
  // is closed afterwards.
  EXPECT_EQ(world.lockWaits.size(), 3u);
  EXPECT_EQ(world.openLocks, 0);
}

TEST(TokenProbe, SendsTheDialogueByteForByte) {
  SimulatedTokenPlatform world;
  auto& device = world.Add(Via::kHid, kHidPath, [] {
    ChipConfig chip = ChipOfType("3531");
    chip.applicationFile = 0xDF20;
    return chip;
  }());
  TokenProbe probe(world.Platform());
  probe.CountTokens();
  // Each A4 command names a two-byte id: A312, then the configured application file DF20, then
  // A310. After them come the identity read (B0) of 0x12 bytes and the information command (F6).
  EXPECT_EQ(device.chip.Commands(), (std::vector<std::vector<uint8_t>>{{0x00, 0xA4, 0x00, 0x00, 0x02, 0xA3, 0x12},
                                                                       {0x00, 0xA4, 0x00, 0x00, 0x02, 0xDF, 0x20},
                                                                       {0x00, 0xA4, 0x00, 0x00, 0x02, 0xA3, 0x10},
                                                                       {0x00, 0xB0, 0x00, 0x00, 0x12},
                                                                       {0xF0, 0xF6, 0x00, 0x00, 0x00}}));
}

// Opens one device through TransportSlots so the exchange helpers can be tested without the probe.
class Dialogue : public ::testing::Test {
 protected:
  // Adds a reader holding the chip and opens it by name; callers close it through its transport.
  TokenDevice OpenReader(ChipConfig chip) {
    world.Add(Via::kReader, kReader, std::move(chip));
    TokenDevice device;
    EXPECT_EQ(slots.OpenByName(kReader, &device), kOk);
    return device;
  }
  SimulatedTokenPlatform world;
  // Declared after world, so the platform exists when the slots are built.
  TransportSlots slots{world.Platform()};
};

// The first answer announces pending data, a single GET RESPONSE fetches its 16 bytes, and the
// status becomes 0x9000.
TEST_F(Dialogue, A61xxAnswerIsFetchedWithGetResponseOnce) {
  ChipConfig chip = ChipOfType("3531");
  chip.pendingInstructions = {0xA4};
  TokenDevice device = OpenReader(chip);
  ApduAnswer answer = Exchange(device, {0x00, 0xA4, 0x00, 0x00, 0x02, 0xA3, 0x12});
  EXPECT_EQ(answer.status, 0x9000);
  EXPECT_EQ(answer.data.size(), 16u);
  device.transport->Close(&device);
}

TEST_F(Dialogue, GetResponseAsksForTheAnnouncedLength) {
  ChipConfig chip = ChipOfType("3531");
  chip.pendingInstructions = {0xA4};
  auto& simulated = world.Add(Via::kHid, kHidPath, chip);
  TokenDevice device;
  ASSERT_EQ(slots.OpenByName(kHidPath, &device), kOk);
  Exchange(device, {0x00, 0xA4, 0x00, 0x00, 0x02, 0xA3, 0x12});
  ASSERT_EQ(simulated.chip.Commands().size(), 2u);
  // The GET RESPONSE asks for 0x10, the 16 bytes the chip announced.
  EXPECT_EQ(simulated.chip.Commands()[1], (std::vector<uint8_t>{0x00, 0xC0, 0x00, 0x00, 0x10}));
  device.transport->Close(&device);
}

// Forty bytes are read as type code text "0000", which EntryCodeOf maps to 0.
TEST_F(Dialogue, FortyBytesOfInformationGiveTypeCode0000) {
  ChipConfig chip = ChipOfType("3531");
  chip.informationLength = 40;
  TokenDevice device = OpenReader(chip);
  EXPECT_EQ(ReadTypeCodeText(device), std::optional<std::string>("0000"));
  device.transport->Close(&device);
}

// A default device has no transport, so the exchange fails with kStatusFailed.
TEST_F(Dialogue, AnExchangeWithoutTransportFails) {
  TokenDevice device;
  EXPECT_EQ(Exchange(device, {0x00, 0xA4, 0x00, 0x00, 0x02, 0xA3, 0x12}).status, kStatusFailed);
}

struct EntryCase {
  const char* text;
  int code;
};

class EntryCodes : public ::testing::TestWithParam<EntryCase> {};

// Only the three exact texts map; "3534", "0000" and the three-character "353" give 0.
TEST_P(EntryCodes, MapTheThreeTypeCodeTextsExactly) { EXPECT_EQ(EntryCodeOf(GetParam().text), GetParam().code); }

INSTANTIATE_TEST_SUITE_P(Cases, EntryCodes,
                         ::testing::Values(EntryCase{"3531", 51}, EntryCase{"3532", 52}, EntryCase{"3533", 53},
                                           EntryCase{"3534", 0}, EntryCase{"0000", 0}, EntryCase{"353", 0}));

}  // namespace
