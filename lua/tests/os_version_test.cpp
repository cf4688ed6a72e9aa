/*
 * Checks OSVersion::Classify, which turns an OsVersionRecord into a kind number, a 64-bit flag and
 * a description, and EditionName's mapping from product type to edition text. The Nt, Win9x and
 * Platform helpers build records for platform ids 2, 1 and 0, filling only what each family reads.
 * Each parameterised Case gives the expected detection result, kind, bitness and description and
 * runs against a fresh OSVersion. A separate test shows that classifying again replaces the
 * earlier result.
 */
#include "lua/ivrel/os_version.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using zel_lua::OsVersionRecord;
using zel_lua::OSVersion;

// Among these cases only kAmd64 makes Is64Bit true; the Itanium records expect false.
constexpr uint8_t kWorkstation = 1;
constexpr uint8_t kServer = 3;
constexpr uint16_t kX86 = 0;
constexpr uint16_t kItanium = 6;
constexpr uint16_t kAmd64 = 9;

// productInfo is empty by default, which for a 6.x record makes Classify return false; a non-zero
// serverR2 adds "R2" to Server 2003 names.
OsVersionRecord Nt(uint32_t major, uint32_t minor, uint32_t build, const char* servicePack, uint8_t productType,
                   std::optional<uint32_t> productInfo = std::nullopt, uint16_t suite = 0,
                   uint16_t architecture = kX86, int serverR2 = 0) {
  OsVersionRecord r;
  r.platformId = 2;
  r.majorVersion = major;
  r.minorVersion = minor;
  r.buildNumber = build;
  r.servicePack = servicePack;
  r.productType = productType;
  r.productInfo = productInfo;
  r.suiteMask = suite;
  r.processorArchitecture = architecture;
  r.serverR2 = serverR2;
  return r;
}

OsVersionRecord Win9x(uint32_t minor, uint32_t build, const char* servicePack) {
  OsVersionRecord r;
  r.platformId = 1;
  r.majorVersion = 4;
  r.minorVersion = minor;
  r.buildNumber = build;
  r.servicePack = servicePack;
  return r;
}

OsVersionRecord Platform(uint32_t platformId) {
  OsVersionRecord r;
  r.platformId = platformId;
  // Version 3.10 never shows: the Win32s and unknown-platform descriptions carry no version part.
  r.majorVersion = 3;
  r.minorVersion = 10;
  return r;
}

struct Case {
  const char* label;
  OsVersionRecord record;
  bool detected;
  int kind;
  bool is64Bit;
  std::string description;
};

// Lets gtest print a failing Case by its label.
std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.label; }

class OSVersionClassify : public ::testing::TestWithParam<Case> {};

TEST_P(OSVersionClassify, NamesTheWindows) {
  const Case& c = GetParam();
  OSVersion version;
  EXPECT_EQ(version.Classify(c.record), c.detected);
  EXPECT_EQ(version.Kind(), c.kind);
  EXPECT_EQ(version.Is64Bit(), c.is64Bit);
  EXPECT_EQ(version.Description(), c.description);
}

const Case kNt6Cases[] = {
    {"Windows7UltimateSp1", Nt(6, 1, 7601, "Service Pack 1", kWorkstation, 1), true, 13, false,
     "Microsoft Windows 7 Ultimate Edition Version 6.1 Service Pack 1 (Build 7601)"},
    {"Windows8ProWithoutServicePack", Nt(6, 2, 9200, "", kWorkstation, 48, 0, kAmd64), true, 14, true,
     "Microsoft Windows 8 Professional Version 6.2  (Build 9200)"},
    {"VistaHomePremium", Nt(6, 0, 6002, "Service Pack 2", kWorkstation, 3), true, 11, false,
     "Microsoft Windows Vista Home Premium Edition Version 6.0 Service Pack 2 (Build 6002)"},
    {"Server2008DatacenterCore", Nt(6, 0, 6001, "Service Pack 1", kServer, 12), true, 12, false,
     "Microsoft Windows Server 2008 Datacenter Edition (core installation) Version 6.0 Service Pack 1 (Build 6001)"},
    {"Server2008R2Enterprise", Nt(6, 1, 7601, "Service Pack 1", kServer, 10, 0, kAmd64), true, 12, true,
     "Microsoft Windows Server 2008 R2 Enterprise Edition Version 6.1 Service Pack 1 (Build 7601)"},
    {"Server8Standard", Nt(6, 2, 9200, "", kServer, 7), true, 15, false,
     "Microsoft Windows Server 8 Standard Edition Version 6.2  (Build 9200)"},
    {"UnlistedProductTypeAddsNoEdition", Nt(6, 1, 7600, "", kWorkstation, 0x65), true, 13, false,
     "Microsoft Windows 7  Version 6.1  (Build 7600)"},
    {"ProductInfoFailsLeavesNameOnly", Nt(6, 1, 7601, "Service Pack 1", kWorkstation), false, 13, false,
     "Microsoft Windows 7  "},
    {"Nt63IsAboveWindows8", Nt(6, 3, 9600, "", kWorkstation, 48), true, 14, false,
     "Unknown Windows version, but above Windows 8 "},
    {"Nt10IsAboveWindows8", Nt(10, 0, 19045, "", kWorkstation, 48), true, 14, false,
     "Unknown Windows version, but above Windows 8 "},
};
INSTANTIATE_TEST_SUITE_P(Nt6, OSVersionClassify, ::testing::ValuesIn(kNt6Cases),
                         [](const auto& info) { return std::string(info.param.label); });

// NT 5 editions come from the suite mask rather than productInfo. For XP, 0x300 names Home while
// 0x100 or 0 name Professional. The mask 0x4080 shares its 0x80 bit with the Itanium Datacenter
// mask, yet the expected name is Compute Cluster, so that check runs first. Server 2003 inserts
// "x64" or "for Itanium-based Systems" by architecture, and a 5.2 workstation on kAmd64 is XP
// Professional x64 with kind 9. Major version 4 on platform 2 isn't detected: kind 0 and only
// "Microsoft  ".
const Case kNt5Cases[] = {
    {"XpProfessionalSp3", Nt(5, 1, 2600, "Service Pack 3", kWorkstation, std::nullopt, 0x100), true, 9, false,
     "Microsoft Windows XP Professional Version 5.1 Service Pack 3 (Build 2600)"},
    {"XpHomeSp2", Nt(5, 1, 2600, "Service Pack 2", kWorkstation, std::nullopt, 0x300), true, 9, false,
     "Microsoft Windows XP Home Edition Version 5.1 Service Pack 2 (Build 2600)"},
    {"Windows2000Professional", Nt(5, 0, 2195, "Service Pack 4", kWorkstation), true, 8, false,
     "Microsoft Windows 2000 Professional Version 5.0 Service Pack 4 (Build 2195)"},
    {"Windows2000Datacenter", Nt(5, 0, 2195, "", kServer, std::nullopt, 0x82), true, 8, false,
     "Microsoft Windows 2000 Datacenter Server Version 5.0  (Build 2195)"},
    {"Windows2000Advanced", Nt(5, 0, 2195, "", kServer, std::nullopt, 0x2), true, 8, false,
     "Microsoft Windows 2000 Advanced Server Version 5.0  (Build 2195)"},
    {"Windows2000Server", Nt(5, 0, 2195, "", kServer), true, 8, false,
     "Microsoft Windows 2000 Server Version 5.0  (Build 2195)"},
    {"Server2003Standard", Nt(5, 2, 3790, "Service Pack 2", kServer), true, 10, false,
     "Microsoft Windows Server 2003, Standard Edition Version 5.2 Service Pack 2 (Build 3790)"},
    {"Server2003R2Enterprise", Nt(5, 2, 3790, "Service Pack 2", kServer, std::nullopt, 0x2, kX86, 1), true, 10, false,
     "Microsoft Windows Server 2003 R2, Enterprise Edition Version 5.2 Service Pack 2 (Build 3790)"},
    {"Server2003ComputeClusterBeforeDatacenter", Nt(5, 2, 3790, "", kServer, std::nullopt, 0x4080), true, 10, false,
     "Microsoft Windows Server 2003, Compute Cluster Edition Version 5.2  (Build 3790)"},
    {"Server2003Datacenter", Nt(5, 2, 3790, "", kServer, std::nullopt, 0x82), true, 10, false,
     "Microsoft Windows Server 2003, Datacenter Edition Version 5.2  (Build 3790)"},
    {"Server2003Web", Nt(5, 2, 3790, "", kServer, std::nullopt, 0x400), true, 10, false,
     "Microsoft Windows Server 2003, Web Edition Version 5.2  (Build 3790)"},
    {"Server2003DatacenterX64", Nt(5, 2, 3790, "", kServer, std::nullopt, 0x82, kAmd64), true, 10, true,
     "Microsoft Windows Server 2003, Datacenter x64 Edition Version 5.2  (Build 3790)"},
    {"Server2003EnterpriseX64", Nt(5, 2, 3790, "", kServer, std::nullopt, 0x2, kAmd64), true, 10, true,
     "Microsoft Windows Server 2003, Enterprise x64 Edition Version 5.2  (Build 3790)"},
    {"Server2003StandardX64", Nt(5, 2, 3790, "", kServer, std::nullopt, 0, kAmd64), true, 10, true,
     "Microsoft Windows Server 2003, Standard x64 Edition Version 5.2  (Build 3790)"},
    {"Server2003ItaniumDatacenter", Nt(5, 2, 3790, "", kServer, std::nullopt, 0x80, kItanium), true, 10, false,
     "Microsoft Windows Server 2003, Datacenter Edition for Itanium-based Systems Version 5.2  (Build 3790)"},
    {"Server2003ItaniumEnterprise", Nt(5, 2, 3790, "", kServer, std::nullopt, 0x2, kItanium), true, 10, false,
     "Microsoft Windows Server 2003, Enterprise Edition for Itanium-based Systems Version 5.2  (Build 3790)"},
    {"Server2003ItaniumOther", Nt(5, 2, 3790, "", kServer, std::nullopt, 0, kItanium), true, 10, false,
     "Microsoft Windows Server 2003,  Version 5.2  (Build 3790)"},
    {"StorageServer2003", Nt(5, 2, 3790, "", kServer, std::nullopt, 0x2000), true, 10, false,
     "Microsoft Windows Storage Server 2003Standard Edition Version 5.2  (Build 3790)"},
    {"HomeServer", Nt(5, 2, 3790, "", kServer, std::nullopt, 0x8000), true, 10, false,
     "Microsoft Windows Home ServerStandard Edition Version 5.2  (Build 3790)"},
    {"XpProfessionalX64", Nt(5, 2, 3790, "Service Pack 2", kWorkstation, std::nullopt, 0, kAmd64), true, 9, true,
     "Microsoft Windows XP Professional x64 Edition Version 5.2 Service Pack 2 (Build 3790)"},
    {"Nt4IsNotDetected", Nt(4, 0, 1381, "Service Pack 6", kWorkstation), false, 0, false, "Microsoft  "},
};
INSTANTIATE_TEST_SUITE_P(Nt5, OSVersionClassify, ::testing::ValuesIn(kNt5Cases),
                         [](const auto& info) { return std::string(info.param.label); });

// Win9x descriptions print only the low 16 bits of the build number, so 0x040003B6 shows as Build
// 950 and 0x045A0BB8 as Build 3000, then the service-pack text after a space. Minor 0, 10 and 90
// select 95, 98 and Me; an unlisted minor such as 50 is still detected, but with kind 0 and no
// name. Platform 0 is Win32s with kind 1; another unknown platform id gives false and "Unknown
// Unknown".
const Case kOtherPlatformCases[] = {
    {"Windows95", Win9x(0, 0x040003B6, " A"), true, 3, false, "Microsoft Windows 95 Version 4.0 Build 950  A"},
    {"Windows95Osr2C", Win9x(0, 0x04000457, " C"), true, 4, false,
     "Microsoft Windows 95 OSR2 Version 4.0 Build 1111  C"},
    {"Windows95Osr2B", Win9x(0, 0x04000457, " B"), true, 4, false,
     "Microsoft Windows 95 OSR2 Version 4.0 Build 1111  B"},
    {"Windows98", Win9x(10, 0x040A07CE, " "), true, 5, false, "Microsoft Windows 98 Version 4.10 Build 1998  "},
    {"Windows98Se", Win9x(10, 0x040A08AE, " A "), true, 6, false,
     "Microsoft Windows 98 SE Version 4.10 Build 2222  A "},
    {"WindowsMe", Win9x(90, 0x045A0BB8, " "), true, 7, false, "Microsoft Windows Me Version 4.90 Build 3000  "},
    {"Windows9xOtherMinor", Win9x(50, 100, ""), true, 0, false, "Microsoft  Version 4.50 Build 100 "},
    {"Win32s", Platform(0), true, 1, false, "Microsoft Win32s "},
    {"UnknownPlatform", Platform(7), false, 0, false, "Unknown Unknown"},
};
INSTANTIATE_TEST_SUITE_P(OtherPlatforms, OSVersionClassify, ::testing::ValuesIn(kOtherPlatformCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Before any Classify the kind is 0, the flag is false and the description is a single space.
TEST(OSVersion, IsEmptyBeforeDetection) {
  OSVersion version;
  EXPECT_EQ(version.Kind(), 0);
  EXPECT_FALSE(version.Is64Bit());
  EXPECT_EQ(version.Description(), " ");
}

// The second Classify must reset the first one's results: the 64-bit flag from the kAmd64 record
// returns to false, and Name holds just the XP name.
TEST(OSVersion, ClassifyingAgainStartsOver) {
  OSVersion version;
  version.Classify(Nt(6, 1, 7601, "Service Pack 1", kWorkstation, 1, 0, kAmd64));
  EXPECT_TRUE(version.Classify(Nt(5, 1, 2600, "Service Pack 3", kWorkstation)));
  EXPECT_EQ(version.Kind(), 9);
  EXPECT_FALSE(version.Is64Bit());
  EXPECT_EQ(version.Name(), "Microsoft Windows XP Professional");
}

struct EditionCase {
  uint32_t productType;
  const char* edition;
};

class EditionNames : public ::testing::TestWithParam<EditionCase> {};

// EditionName returns a C string, compared by content. Types without an entry, such as 0, 5, 16
// and large values, give an empty string, and 4 and 10 share "Enterprise Edition".
TEST_P(EditionNames, FollowTheProductType) {
  EXPECT_STREQ(zel_lua::EditionName(GetParam().productType), GetParam().edition);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EditionNames,
    ::testing::Values(EditionCase{1, "Ultimate Edition"}, EditionCase{2, "Home Basic Edition"},
                      EditionCase{3, "Home Premium Edition"}, EditionCase{4, "Enterprise Edition"},
                      EditionCase{5, ""}, EditionCase{6, "Business Edition"}, EditionCase{7, "Standard Edition"},
                      EditionCase{8, "Datacenter Edition"}, EditionCase{9, "Small Business Server"},
                      EditionCase{10, "Enterprise Edition"}, EditionCase{11, "Starter Edition"},
                      EditionCase{12, "Datacenter Edition (core installation)"},
                      EditionCase{13, "Standard Edition (core installation)"},
                      EditionCase{14, "Enterprise Edition (core installation)"},
                      EditionCase{15, "Enterprise Edition for Itanium-based Systems"}, EditionCase{16, ""},
                      EditionCase{17, "Web Server Edition"}, EditionCase{18, "Cluster Server Edition"},
                      EditionCase{25, "Small Business Server Premium Edition"}, EditionCase{48, "Professional"},
                      EditionCase{0, ""}, EditionCase{0xABCDEF, ""}));

}  // namespace
