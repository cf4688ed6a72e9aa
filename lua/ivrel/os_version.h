// Classification of the running Windows from its version information.
// The rules are portable: they are fed a version record, so every Windows
// the edition table names can be checked, not only the one we run on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zel_lua {

// Kind codes read by the antivirus, AutoRun and User Account Control queries.
enum OsKind : int {
  kOsUnrecognised = 0,
  kOsWin32s = 1,
  kOsWindows95 = 3,
  kOsWindows95Osr2 = 4,
  kOsWindows98 = 5,
  kOsWindows98Se = 6,
  kOsWindowsMe = 7,
  kOsWindows2000 = 8,
  kOsWindowsXp = 9,
  kOsServer2003 = 10,
  kOsVista = 11,
  kOsServer2008 = 12,
  kOsWindows7 = 13,
  kOsWindows8 = 14,
  kOsServer8 = 15,
};

// What the version APIs report, gathered before classification.
struct OsVersionRecord {
  uint32_t platformId = 0;
  uint32_t majorVersion = 0;
  uint32_t minorVersion = 0;
  uint32_t buildNumber = 0;
  std::string servicePack;
  uint8_t productType = 0;             // 1: workstation
  uint16_t suiteMask = 0;
  uint16_t processorArchitecture = 0;  // of the native system
  std::optional<uint32_t> productInfo; // GetProductInfo's answer, when it gave one
  int serverR2 = 0;                    // GetSystemMetrics(SM_SERVERR2)
};

// The edition text appended for a GetProductInfo product type, or "".
const char* EditionName(uint32_t productType);

class OSVersion {
 public:
  virtual ~OSVersion() = default;

  // Reads the running system's record and classifies it (Windows only).
  bool Detect();

  // Fills the fields as far as the record allows; false when the record
  // does not describe a Windows the rules can name.
  bool Classify(const OsVersionRecord& record);

  int Kind() const { return kind_; }
  bool Is64Bit() const { return is64Bit_; }
  const std::string& Name() const { return name_; }
  const std::string& Version() const { return version_; }

  // Name, one blank, version line: what the scripts are given.
  std::string Description() const { return name_ + " " + version_; }

 private:
  bool ClassifyWindows9x(const OsVersionRecord& record);
  bool ClassifyNt(const OsVersionRecord& record);
  bool ClassifyNt6(const OsVersionRecord& record);
  void ClassifyNt5(const OsVersionRecord& record);
  void ClassifyServer2003(const OsVersionRecord& record);

  int kind_ = kOsUnrecognised;
  bool is64Bit_ = false;
  std::string name_;
  std::string version_;
};

}  // namespace zel_lua
