/*
 * Checks the name filters, the version and slot decisions, the expected answer length of CD-ROM
 * commands and the mutex and pipe name builders against tables of inputs and outcomes. Each
 * parameterised suite pairs one input with the answer wanted, so a new case is one more row.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "probes/tullon/core/cdrom_transport.h"
#include "probes/tullon/core/device_filters.h"
#include "probes/tullon/core/pipe_transport.h"
#include "probes/tullon/core/token_probe.h"
#include "probes/tullon/core/transport_slots.h"

namespace {

using namespace zel::tullon;

struct PathCase {
  const char* path;
  bool taken;
};

class HidPathFilter : public ::testing::TestWithParam<PathCase> {};

// By these rows pid_0312 and pid_0912 are taken, pid_0011 fails on its zero second digit, pid_0302
// fails on its third digit, vendor 1781 fails, and upper-case paths are taken.
TEST_P(HidPathFilter, TakesProductsWithThirdDigitOneAndSecondNotZero) {
  EXPECT_EQ(IsTendyronHidPath(GetParam().path), GetParam().taken) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HidPathFilter,
    ::testing::Values(PathCase{"\\\\?\\hid#vid_1780&pid_0312#7&1a2b&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}", true},
                      PathCase{"\\\\?\\hid#vid_1780&pid_0011#7&1a2b&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}", false},
                      PathCase{"\\\\?\\hid#vid_1780&pid_0302#7&1a2b&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}", false},
                      PathCase{"\\\\?\\hid#vid_1780&pid_0912#7&1a2b", true},
                      PathCase{"\\\\?\\HID#VID_1780&PID_0312#7&1a2b", true},
                      PathCase{"\\\\?\\hid#vid_1781&pid_0312#7&1a2b", false},
                      PathCase{"\\\\?\\hid#vid_1780&pid_03", false},           // too short to hold the digits
                      PathCase{"", false}));

class CdromPathFilter : public ::testing::TestWithParam<PathCase> {};

// A revision of 2.00 or another vendor is refused, while upper-case and lower-case paths are both
// taken.
TEST_P(CdromPathFilter, NeedsVendorAndRevisionMarksInAnyCase) {
  EXPECT_EQ(IsTendyronCdromPath(GetParam().path), GetParam().taken) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CdromPathFilter,
    ::testing::Values(PathCase{"\\\\?\\usbstor#cdrom&ven_tendyron&prod_onkey&rev_1.00#8&1#{53f56308-b6bf-11d0-94f2-00a0c91efb8b}", true},
                      PathCase{"\\\\?\\USBSTOR#CDROM&VEN_TENDYRON&PROD_ONKEY&REV_1.00#8&1#{53F56308}", true},
                      PathCase{"\\\\?\\usbstor#cdrom&ven_tendyron&prod_onkey&rev_2.00#8&1", false},
                      PathCase{"\\\\?\\usbstor#cdrom&ven_other&prod_onkey&rev_1.00#8&1", false}));

// The full fixed name must be present with its exact case; a trailing instance number is allowed
// but not required.
TEST(ReaderNameFilter, NeedsTheMakersReaderNameCaseSensitively) {
  EXPECT_TRUE(IsTendyronReaderName("Tendyron Tendyron Token 0"));
  EXPECT_TRUE(IsTendyronReaderName("Tendyron Tendyron Token"));
  EXPECT_FALSE(IsTendyronReaderName("tendyron Tendyron Token 0"));
  EXPECT_FALSE(IsTendyronReaderName("Tendyron Tendyron Toke"));
  EXPECT_FALSE(IsTendyronReaderName("Other Vendor Reader 0"));
}

struct VersionCase {
  OsVersionFacts version;
  bool classProperty;
  bool lowIntegrityLabel;
};

class VersionDecisions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionDecisions, FollowPlatformMajorAndMinor) {
  EXPECT_EQ(CdromNeedsClassProperty(GetParam().version), GetParam().classProperty);
  EXPECT_EQ(MutexNeedsLowIntegrityLabel(GetParam().version), GetParam().lowIntegrityLabel);
}

INSTANTIATE_TEST_SUITE_P(Cases, VersionDecisions,
                         ::testing::Values(VersionCase{{2, 5, 0}, false, false},   // Windows 2000
                                           VersionCase{{2, 5, 1}, true, false},    // XP
                                           VersionCase{{2, 6, 0}, false, true},    // Vista
                                           VersionCase{{2, 6, 1}, true, true},     // 7
                                           VersionCase{{1, 4, 10}, false, false}));  // 98

struct SlotCase {
  bool administrator;
  std::optional<std::string> allocateCdroms;
  SecondSlot slot;
};

class SecondSlotChoice : public ::testing::TestWithParam<SlotCase> {};

// An administrator always gets the CD-ROM slot; a standard user gets the middleware pipe when the
// setting is absent or "0", and the CD-ROM slot for "1" and even for an empty value.
TEST_P(SecondSlotChoice, FollowsAdministratorAndAllocateCdroms) {
  EXPECT_EQ(ChooseSecondSlot(GetParam().administrator, GetParam().allocateCdroms), GetParam().slot);
}

INSTANTIATE_TEST_SUITE_P(Cases, SecondSlotChoice,
                         ::testing::Values(SlotCase{true, std::nullopt, SecondSlot::kCdrom},
                                           SlotCase{true, std::string("0"), SecondSlot::kCdrom},
                                           SlotCase{false, std::nullopt, SecondSlot::kMiddlewarePipe},
                                           SlotCase{false, std::string("0"), SecondSlot::kMiddlewarePipe},
                                           SlotCase{false, std::string("1"), SecondSlot::kCdrom},
                                           SlotCase{false, std::string(""), SecondSlot::kCdrom}));

struct LengthCase {
  std::vector<uint8_t> command;
  size_t expected;
};

class CdromExpectedLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(CdromExpectedLength, FollowsTheCommandForm) {
  EXPECT_EQ(ExpectedAnswerLength(GetParam().command.data(), GetParam().command.size()), GetParam().expected);
}

// A short read whose last byte is 0x12 expects 18. Commands carrying data, a zero last byte or
// fewer than five bytes expect 0. The extended form takes the two bytes after the zero as the
// length and adds 16, so 0x0102 gives 274.
INSTANTIATE_TEST_SUITE_P(
    Cases, CdromExpectedLength,
    ::testing::Values(LengthCase{{0x00, 0xB0, 0x00, 0x00, 0x12}, 18},
                      LengthCase{{0x00, 0xA4, 0x00, 0x00, 0x02, 0xA3, 0x12}, 0},
                      LengthCase{{0xF0, 0xF6, 0x00, 0x00, 0x00}, 0},
                      LengthCase{{0x00, 0xB0, 0x00, 0x00, 0x00, 0x01, 0x02}, 0x0102 + 16},
                      LengthCase{{0x00, 0xB0, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00}, 0xFFFF + 16},
                      LengthCase{{0x00, 0xC0, 0x00}, 0}));

// The mutex name drops the first four characters of the device path, and the pipe name drops those
// of the device name; a three-character name leaves only the prefix.
TEST(DeviceNames, MutexAndPipeNamesLeaveOutTheFirstFourCharacters) {
  EXPECT_EQ(DeviceMutexName("\\\\?\\hid#vid_1780&pid_0312"), "Global\\SharedMemory_Mut_hid#vid_1780&pid_0312");
  EXPECT_EQ(MiddlewareDevicePipeName("\\\\.\\OnKey_01"), "\\\\.\\pipe\\OnKey193B_Pipe00_Device_OnKey_01");
  EXPECT_EQ(MiddlewareListPipeName(), "\\\\.\\pipe\\OnKey193B_Pipe00_Device_List");
  EXPECT_EQ(DeviceMutexName("abc"), "Global\\SharedMemory_Mut_");
}

}  // namespace
