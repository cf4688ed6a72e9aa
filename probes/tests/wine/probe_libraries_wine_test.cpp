// The shipped libraries, loaded as the assistant loads them, over Wine's
// real SetupAPI and smart-card layer: with no tokens present, and with
// devices planted in the prefix's registry for Draxel and Fennor.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "common/win/unique_handle.h"
#include "probes/tests/wine/planted_devices.h"
#include "probes/tullon/core/cdrom_transport.h"
#include "probes/tullon/core/multi_string.h"
#include "probes/tullon/core/transport_slots.h"
#include "probes/tullon/platform_win32.h"

namespace {

using ProbeExport = char*(__cdecl*)(void);

struct Loaded {
  zel::UniqueModule module;
  // Stays null when the library fails to load or has no export of that name.
  ProbeExport probe = nullptr;
};

Loaded Load(const char* fileName) {
  Loaded loaded;
  loaded.module.Reset(LoadLibraryA(fileName));
  if (loaded.module) {
    // The undecorated name is the only one looked up; ExportTheProbeUndecoratedOnly checks that
    // the decorated forms are absent.
    loaded.probe = reinterpret_cast<ProbeExport>(
        reinterpret_cast<void*>(GetProcAddress(loaded.module.Get(), "CK_IsTokenInsert")));
  }
  return loaded;
}

// Every case of the suite starts and ends without planted devices; the
// cases share the prefix's device registry and so run one after another.
class ProbeLibraries : public ::testing::Test {
 protected:
  // The planter removes whatever it planted when the fixture goes, so an ASSERT that ends a case
  // in the middle of a loop still leaves the prefix without devices.
  probes_test::PlantedDevices planted;
};

TEST_F(ProbeLibraries, TullonAnswersNullWhenNoTokenIsPresent) {
  Loaded tullon = Load("Tullon.dll");
  ASSERT_TRUE(tullon.module) << GetLastError();
  ASSERT_NE(tullon.probe, nullptr);
  // The second call must also give null, not a result left from the first.
  EXPECT_EQ(tullon.probe(), nullptr);
  EXPECT_EQ(tullon.probe(), nullptr);
}

TEST_F(ProbeLibraries, DraxelAnswersAnEmptyTextWhenNoTokenIsPresent) {
  Loaded draxel = Load("Draxel.dll");
  ASSERT_TRUE(draxel.module) << GetLastError();
  ASSERT_NE(draxel.probe, nullptr);
  // Two calls show that the empty text is given again, not only on the first probe.
  for (int call = 0; call < 2; ++call) {
    const char* text = draxel.probe();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
  }
}

TEST_F(ProbeLibraries, FennorAnswersAnEmptyTextAndLastErrorZeroWhenNoTokenIsPresent) {
  Loaded fennor = Load("Fennor.dll");
  ASSERT_TRUE(fennor.module) << GetLastError();
  ASSERT_NE(fennor.probe, nullptr);
  // Seeding the last error with a nonzero value shows that the probe sets it to 0 itself, rather
  // than leaving it unchanged.
  SetLastError(12345);
  const char* text = fennor.probe();
  // The error is read straight after the call, before any other API can change it.
  DWORD error = GetLastError();
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(error, 0u);
}

TEST_F(ProbeLibraries, ExportTheProbeUndecoratedOnly) {
  for (const char* file : {"Tullon.dll", "Draxel.dll", "Fennor.dll"}) {
    zel::UniqueModule module(LoadLibraryA(file));
    ASSERT_TRUE(module) << file;
    // Both the leading-underscore form and the @0 form must be absent.
    EXPECT_EQ(GetProcAddress(module.Get(), "_CK_IsTokenInsert"), nullptr) << file;
    EXPECT_EQ(GetProcAddress(module.Get(), "_CK_IsTokenInsert@0"), nullptr) << file;
    EXPECT_NE(GetProcAddress(module.Get(), "CK_IsTokenInsert"), nullptr) << file;
  }
}

// --- Draxel over planted USB devices ----------------------------------------

struct DraxelCase {
  const char* name;
  std::vector<std::vector<std::string>> devices;  // hardware ids of each, most specific first
  const char* text;
};

// The expected texts join code,count pairs with colons. The cases put revisions 0120 to 013F under
// 72 and 0140 to 014F under 73; 011F, 0150 and product 8002 are counted nowhere. In the last case
// only the first hardware id is read, so a device whose bare id comes first is not counted.
const DraxelCase kDraxelCases[] = {
    {"one of revision 0135", {{"USB\\VID_8829&PID_8001&REV_0135", "USB\\VID_8829&PID_8001"}}, "72,1"},
    {"the hardware id in lower case", {{"usb\\vid_8829&pid_8001&rev_0142", "usb\\vid_8829&pid_8001"}}, "73,1"},
    {"two of revision 0121 and one of 0140",
     {{"USB\\VID_8829&PID_8001&REV_0121"}, {"USB\\VID_8829&PID_8001&REV_0121"}, {"USB\\VID_8829&PID_8001&REV_0140"}},
     "72,2:73,1"},
    {"the ends of each revision range",
     {{"USB\\VID_8829&PID_8001&REV_0120"},
      {"USB\\VID_8829&PID_8001&REV_013F"},
      {"USB\\VID_8829&PID_8001&REV_0140"},
      {"USB\\VID_8829&PID_8001&REV_014F"}},
     "72,2:73,2"},
    {"revisions 011F and 0150, and another product",
     {{"USB\\VID_8829&PID_8001&REV_011F"}, {"USB\\VID_8829&PID_8001&REV_0150"}, {"USB\\VID_8829&PID_8002&REV_0135"}},
     ""},
    {"only the most specific hardware id is read",
     {{"USB\\VID_8829&PID_8001", "USB\\VID_8829&PID_8001&REV_0135"}}, ""},
};

TEST_F(ProbeLibraries, DraxelCountsPlantedDevicesByRevision) {
  Loaded draxel = Load("Draxel.dll");
  ASSERT_NE(draxel.probe, nullptr);
  for (const DraxelCase& c : kDraxelCases) {
    SCOPED_TRACE(c.name);
    // Every device of a case is planted before a single probe, so the counts add up across them.
    for (const std::vector<std::string>& ids : c.devices) ASSERT_TRUE(planted.UsbDevice(ids));
    const char* text = draxel.probe();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, c.text);
    // Devices are removed between cases, while the library stays loaded, so any state it keeps
    // from call to call is exercised too.
    planted.RemoveAll();
  }
}

TEST_F(ProbeLibraries, DraxelAnswersEmptyOnceThePlantedTokenIsGone) {
  Loaded draxel = Load("Draxel.dll");
  ASSERT_NE(draxel.probe, nullptr);
  ASSERT_TRUE(planted.UsbDevice({"USB\\VID_8829&PID_8001&REV_0135"}));
  const char* found = draxel.probe();
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found, "72,1");
  // The second probe must notice this removal with the library still loaded.
  planted.RemoveAll();
  const char* gone = draxel.probe();
  EXPECT_EQ(gone, found);  // the same result buffer, rebuilt from empty
  EXPECT_STREQ(gone, "");
}

// --- Fennor over planted CD-ROM drives ---------------------------------------

struct Drive {
  const char* enumerator;
  const char* vendor;
  const char* product;
};

// The three products share the enumerator and the vendor and differ only in the product.
constexpr Drive kSurf800 = {"USBSTOR", "XLJ", "SURF800"};
constexpr Drive kSurf801 = {"USBSTOR", "XLJ", "SURF801"};
constexpr Drive kSurf802 = {"USBSTOR", "XLJ", "SURF802"};

struct FennorAnswer {
  const char* text;
  DWORD lastError;
};

FennorAnswer AskFennor(const Loaded& fennor) {
  // The nonzero seed shows whether the probe itself set the last error; the error is read before
  // anything else can change it.
  SetLastError(12345);
  const char* text = fennor.probe();
  return {text, GetLastError()};
}

struct FennorCase {
  const char* name;
  std::vector<Drive> drives;
  const char* text;
};

const FennorCase kFennorCases[] = {
    {"one SURF800 and two SURF801", {kSurf800, kSurf801, kSurf801}, "82,1:83,2"},
    {"one SURF801", {kSurf801}, "83,1"},
    {"fourteen SURF800: twelve are stored", std::vector<Drive>(14, kSurf800), "82,12"},
    {"a SURF802 is stored but counted nowhere", {kSurf802, kSurf801}, "83,1"},
};

TEST_F(ProbeLibraries, FennorCountsPlantedDrivesByProduct) {
  Loaded fennor = Load("Fennor.dll");
  ASSERT_NE(fennor.probe, nullptr);
  for (const FennorCase& c : kFennorCases) {
    SCOPED_TRACE(c.name);
    for (const Drive& drive : c.drives) ASSERT_TRUE(planted.CdromDrive(drive.enumerator, drive.vendor, drive.product));
    FennorAnswer answer = AskFennor(fennor);
    ASSERT_NE(answer.text, nullptr);
    EXPECT_STREQ(answer.text, c.text);
    EXPECT_EQ(answer.lastError, 0u);
    planted.RemoveAll();
  }
}

// The three answers are compared by pointer: none with no drive, token with one SURF800, and
// surf802.
TEST_F(ProbeLibraries, FennorTellsAStoredDriveOfNoKnownProductFromNoTokenAtAll) {
  Loaded fennor = Load("Fennor.dll");
  ASSERT_NE(fennor.probe, nullptr);
  const FennorAnswer none = AskFennor(fennor);

  ASSERT_TRUE(planted.CdromDrive(kSurf800.enumerator, kSurf800.vendor, kSurf800.product));
  const FennorAnswer token = AskFennor(fennor);
  planted.RemoveAll();

  // A SURF802 passes the token filter: the answer is the cleared result
  // buffer, not the separate empty text of "no token stored".
  ASSERT_TRUE(planted.CdromDrive(kSurf802.enumerator, kSurf802.vendor, kSurf802.product));
  const FennorAnswer surf802 = AskFennor(fennor);
  ASSERT_NE(surf802.text, nullptr);
  EXPECT_STREQ(surf802.text, "");
  EXPECT_EQ(surf802.lastError, 0u);
  // Pointer equality: the empty text of the SURF802 is the same buffer that held the SURF800
  // answer, and it is not the empty text given with no drives.
  EXPECT_EQ(surf802.text, token.text);
  EXPECT_NE(surf802.text, none.text);
}

TEST_F(ProbeLibraries, FennorStoresNoDriveOfAnotherVendorOrBus) {
  Loaded fennor = Load("Fennor.dll");
  ASSERT_NE(fennor.probe, nullptr);
  const FennorAnswer none = AskFennor(fennor);
  // Each drive differs from the stored kind in one part only: the vendor in one, the enumerator in
  // the other.
  ASSERT_TRUE(planted.CdromDrive("USBSTOR", "OTHER", "SURF800"));
  ASSERT_TRUE(planted.CdromDrive("SCSI", "XLJ", "SURF800"));
  const FennorAnswer others = AskFennor(fennor);
  ASSERT_NE(others.text, nullptr);
  EXPECT_STREQ(others.text, "");
  EXPECT_EQ(others.lastError, 0u);
  EXPECT_EQ(others.text, none.text);  // the "no token stored" text
}

// --- Tullon's CD-ROM transport over planted drives ---------------------------

TEST_F(ProbeLibraries, TullonListsPlantedTendyronDrivesOfRevisionOne) {
  // Of the three drives, only the Tendyron OnKey of revision 1.00 should be listed.
  ASSERT_TRUE(planted.CdromDrive("USBSTOR", "Tendyron", "OnKey", "1.00"));
  ASSERT_TRUE(planted.CdromDrive("USBSTOR", "Tendyron", "OnKey", "2.00"));
  ASSERT_TRUE(planted.CdromDrive("USBSTOR", "XLJ", "SURF800", "1.00"));
  zel::tullon::Win32TokenBindings bindings{zel::tullon::ReadOsVersionFacts()};
  zel::tullon::TokenPlatform platform = bindings.Platform();
  zel::tullon::CdromTransport cdrom(platform);
  // The 'x' fill means an empty or short list can only come from what Enumerate wrote.
  std::vector<char> area(zel::tullon::kDeviceListRoom, 'x');
  cdrom.Enumerate(area.data(), area.size());
  const std::vector<std::string> names = zel::tullon::ParseMultiString(area.data(), area.size());
  ASSERT_EQ(names.size(), 1u);
  std::string upper = names.front();
  // Upper-casing makes the match independent of the letter case of the path that SetupAPI gives.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The expected text is the instance id with its backslashes shown as '#', the way it appears
  // inside an interface path.
  EXPECT_NE(upper.find("USBSTOR#CDROM&VEN_TENDYRON&PROD_ONKEY&REV_1.00#"), std::string::npos) << names.front();
}

}  // namespace
