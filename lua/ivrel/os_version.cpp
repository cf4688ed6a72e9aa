/*
 * Classifies an OsVersionRecord into a kind code, a display name, a version text and a 64-bit
 * flag. Classify resets all four and branches on the platform id; the NT branch splits into NT 6
 * (a table of three releases plus the edition from the product info) and NT 5 (XP, 2000 and the
 * Server 2003 family by suite bits). The return value tells whether the record was classified. A
 * false from the NT branch can leave the name partly built and the version text empty.
 */
#include "lua/ivrel/os_version.h"

namespace zel_lua {
namespace {

constexpr uint32_t kPlatformWin32s = 0;
constexpr uint32_t kPlatformWindows9x = 1;
constexpr uint32_t kPlatformNt = 2;

constexpr uint8_t kWorkstation = 1;

constexpr uint16_t kArchitectureItanium = 6;
constexpr uint16_t kArchitectureAmd64 = 9;

constexpr uint16_t kSuiteEnterprise = 0x0002;
constexpr uint16_t kSuiteDatacenter = 0x0080;
constexpr uint16_t kSuitePersonal = 0x0200;
constexpr uint16_t kSuiteBlade = 0x0400;
constexpr uint16_t kSuiteStorageServer = 0x2000;
constexpr uint16_t kSuiteComputeServer = 0x4000;
constexpr uint16_t kSuiteHomeServer = 0x8000;

// True when any bit of suite is set in mask.
bool Has(uint16_t mask, uint16_t suite) { return (mask & suite) != 0; }

std::string Number(uint32_t value) { return std::to_string(static_cast<int>(value)); }

// The second character of the service-pack text tells the 9x sub-releases apart.
char ServicePackMark(const std::string& servicePack) {
  // Example: " A" gives 'A'; a text shorter than two characters gives '\0', which matches no
  // letter tested.
  return servicePack.size() > 1 ? servicePack[1] : '\0';
}

// Architecture is checked before any suite bit: Itanium without Datacenter or Enterprise gives "",
// while x64 falls back to Standard x64.
const char* Server2003Edition(const OsVersionRecord& r) {
  const uint16_t suite = r.suiteMask;
  if (r.processorArchitecture == kArchitectureItanium) {
    if (Has(suite, kSuiteDatacenter)) return "Datacenter Edition for Itanium-based Systems";
    if (Has(suite, kSuiteEnterprise)) return "Enterprise Edition for Itanium-based Systems";
    return "";
  }
  if (r.processorArchitecture == kArchitectureAmd64) {
    if (Has(suite, kSuiteDatacenter)) return "Datacenter x64 Edition";
    if (Has(suite, kSuiteEnterprise)) return "Enterprise x64 Edition";
    return "Standard x64 Edition";
  }
  // The order decides mixed masks: one with both the Compute Cluster and Datacenter bits reports
  // Compute Cluster.
  if (Has(suite, kSuiteComputeServer)) return "Compute Cluster Edition";
  if (Has(suite, kSuiteDatacenter)) return "Datacenter Edition";
  if (Has(suite, kSuiteEnterprise)) return "Enterprise Edition";
  if (Has(suite, kSuiteBlade)) return "Web Edition";
  return "Standard Edition";
}

}  // namespace

// Product types not listed, such as 5 or 16, give "", so the name keeps only the release text.
const char* EditionName(uint32_t productType) {
  switch (productType) {
    case 1: return "Ultimate Edition";
    case 2: return "Home Basic Edition";
    case 3: return "Home Premium Edition";
    case 4:
    case 10: return "Enterprise Edition";
    case 6: return "Business Edition";
    case 7: return "Standard Edition";
    case 8: return "Datacenter Edition";
    case 9: return "Small Business Server";
    case 11: return "Starter Edition";
    case 12: return "Datacenter Edition (core installation)";
    case 13: return "Standard Edition (core installation)";
    case 14: return "Enterprise Edition (core installation)";
    case 15: return "Enterprise Edition for Itanium-based Systems";
    case 17: return "Web Server Edition";
    case 18: return "Cluster Server Edition";
    case 25: return "Small Business Server Premium Edition";
    case 48: return "Professional";
    default: return "";
  }
}

bool OSVersion::Classify(const OsVersionRecord& record) {
  // Everything is reset first, so a reused object keeps nothing from an earlier record.
  kind_ = kOsUnrecognised;
  // Only AMD64 counts; an Itanium record leaves the flag false.
  is64Bit_ = record.processorArchitecture == kArchitectureAmd64;
  name_ = "Microsoft ";
  version_.clear();
  switch (record.platformId) {
    case kPlatformWin32s:
      name_ += "Win32s";
      kind_ = kOsWin32s;
      return true;
    case kPlatformWindows9x:
      return ClassifyWindows9x(record);
    case kPlatformNt:
      return ClassifyNt(record);
    default:
      // This replaces the "Microsoft " prefix entirely.
      name_ = "Unknown";
      version_ = "Unknown";
      return false;
  }
}

bool OSVersion::ClassifyWindows9x(const OsVersionRecord& r) {
  // Other major versions keep the unrecognised kind and get only the version text, yet still
  // return true.
  if (r.majorVersion == 4) {
    const char mark = ServicePackMark(r.servicePack);
    if (r.minorVersion == 0) {
      name_ += "Windows 95";
      kind_ = kOsWindows95;
      if (mark == 'C' || mark == 'B') {
        name_ += " OSR2";
        kind_ = kOsWindows95Osr2;
      }
    } else if (r.minorVersion == 10) {
      name_ += "Windows 98";
      kind_ = kOsWindows98;
      if (mark == 'A') {
        name_ += " SE";
        kind_ = kOsWindows98Se;
      }
    } else if (r.minorVersion == 90) {
      name_ += "Windows Me";
      kind_ = kOsWindowsMe;
    }
  }
  // Only the low 16 bits of the build count. Example: 4.10, build 0x040A08AE, service pack " A"
  // gives "Version 4.10 Build 2222  A".
  version_ = "Version " + Number(r.majorVersion) + "." + Number(r.minorVersion) + " Build " +
             Number(r.buildNumber & 0xFFFF) + " " + r.servicePack;
  return true;
}

bool OSVersion::ClassifyNt(const OsVersionRecord& r) {
  // Below 5 the name is left as "Microsoft " with no version text.
  if (r.majorVersion < 5) return false;
  // For example 6.3 or 10.0: the name loses its prefix, the kind is kOsWindows8, and no version
  // text is built because this returns first.
  if (r.majorVersion > 6 || (r.majorVersion == 6 && r.minorVersion > 2)) {
    name_ = "Unknown Windows version, but above Windows 8";
    kind_ = kOsWindows8;
    return true;
  }
  if (r.majorVersion == 6) {
    // When ClassifyNt6 fails, the version text is not built.
    if (!ClassifyNt6(r)) return false;
  } else {
    ClassifyNt5(r);
  }
  // Example: 5.1, service pack "Service Pack 3", build 2600 gives "Version 5.1 Service Pack 3
  // (Build 2600)".
  version_ = "Version " + Number(r.majorVersion) + "." + Number(r.minorVersion) + " " + r.servicePack +
             " (Build " + Number(r.buildNumber & 0xFFFF) + ")";
  return true;
}

bool OSVersion::ClassifyNt6(const OsVersionRecord& r) {
  struct Release {
    const char* workstation;
    int workstationKind;
    const char* server;
    int serverKind;
  };
  static const Release kReleases[] = {
      {"Windows Vista ", kOsVista, "Windows Server 2008 ", kOsServer2008},
      {"Windows 7 ", kOsWindows7, "Windows Server 2008 R2 ", kOsServer2008},
      {"Windows 8 ", kOsWindows8, "Windows Server 8 ", kOsServer8},
  };
  // ClassifyNt has already returned for minor versions above 2, so the index is 0, 1 or 2 and
  // stays within the table.
  const Release& release = kReleases[r.minorVersion];
  const bool workstation = r.productType == kWorkstation;
  name_ += workstation ? release.workstation : release.server;
  kind_ = workstation ? release.workstationKind : release.serverKind;
  // The release name and kind are already set when this returns false.
  if (!r.productInfo) return false;
  // An unlisted product type adds nothing, leaving the release text's trailing space at the end.
  name_ += EditionName(*r.productInfo);
  return true;
}

void OSVersion::ClassifyNt5(const OsVersionRecord& r) {
  const bool workstation = r.productType == kWorkstation;
  // A minor version above 2 changes neither name nor kind, yet ClassifyNt still reports success.
  if (r.minorVersion == 2) {
    ClassifyServer2003(r);
  } else if (r.minorVersion == 1) {
    name_ += "Windows XP ";
    name_ += Has(r.suiteMask, kSuitePersonal) ? "Home Edition" : "Professional";
    kind_ = kOsWindowsXp;
  } else if (r.minorVersion == 0) {
    name_ += "Windows 2000 ";
    if (workstation) {
      name_ += "Professional";
    } else if (Has(r.suiteMask, kSuiteDatacenter)) {
      name_ += "Datacenter Server";
    } else if (Has(r.suiteMask, kSuiteEnterprise)) {
      name_ += "Advanced Server";
    } else {
      name_ += "Server";
    }
    kind_ = kOsWindows2000;
  }
}

void OSVersion::ClassifyServer2003(const OsVersionRecord& r) {
  const bool workstation = r.productType == kWorkstation;
  // The kind is set first; only the XP x64 branch overrides it.
  kind_ = kOsServer2003;
  if (r.serverR2 != 0) {
    name_ += "Windows Server 2003 R2, ";
  } else if (Has(r.suiteMask, kSuiteStorageServer)) {
    name_ += "Windows Storage Server 2003";
  } else if (Has(r.suiteMask, kSuiteHomeServer)) {
    name_ += "Windows Home Server";
  } else if (workstation && r.processorArchitecture == kArchitectureAmd64) {
    name_ += "Windows XP Professional x64 Edition";
    kind_ = kOsWindowsXp;
  } else {
    name_ += "Windows Server 2003, ";
  }
  // Workstation records, such as XP x64, get no edition text.
  if (!workstation) name_ += Server2003Edition(r);
}

}  // namespace zel_lua
