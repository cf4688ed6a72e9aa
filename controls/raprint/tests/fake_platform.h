// A platform for the control's rules: an in-memory vendor registry,
// libraries made of the test's functions, and records of every message,
// drawing, print job and line-printer file.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "controls/raprint/ra_platform.h"

namespace raprint_testing {

using zel::raprint::MessageIcon;
using zel::raprint::PaperSizeResult;
using zel::raprint::PrintStart;
using zel::raprint::RegStatus;

struct ShownMessage {
  std::string text;
  std::string title;
  MessageIcon icon;
  bool operator==(const ShownMessage& other) const {
    return text == other.text && title == other.title && icon == other.icon;
  }
};

struct FakeValue {
  RegStatus status = RegStatus::kOk;
  std::vector<unsigned char> data;
};

struct FakeSubkey {
  std::string name;
  bool opens = true;
  std::map<std::string, FakeValue> values;
};

FakeValue Dword(uint32_t value);
FakeValue Text(const std::string& text);

struct Drawing {
  int x, y;
  std::string text;
  bool operator==(const Drawing& other) const { return x == other.x && y == other.y && text == other.text; }
};

class FakePlatform : public zel::raprint::RaPlatform {
 public:
  // Registry.
  bool rootExists = true;
  std::vector<FakeSubkey> subkeys;
  RegStatus enumFailureAt = RegStatus::kOk;  // any other status: reported after the last subkey
  // Libraries: path -> export name -> address; a path not listed fails to load.
  std::map<std::string, std::map<std::string, void*>> libraries;
  std::vector<std::string> loaded;  // paths in load order
  int liveLibraries = 0;
  static constexpr unsigned long kMissingFileError = 126;
  static constexpr unsigned long kMissingExportError = 127;
  std::vector<std::string> cspImages;
  std::string systemFolder = "C:\\WINDOWS\\system32\\";
  std::string moduleFolder = "C:\\Program Files\\RA\\";
  // Other services.
  bool guidWorks = true;
  uint32_t nextGuidField = 0x0012ABCD;
  std::string today = "2009-06-29";
  PrintStart printStart = PrintStart::kOk;
  PaperSizeResult paperSize = PaperSizeResult::kOk;
  // Records.
  std::vector<ShownMessage> messages;
  std::vector<Drawing> drawings;
  std::vector<std::string> jobs;
  int endedJobs = 0;
  std::vector<std::pair<int, int>> paperSizes;
  std::vector<std::string> linePrinterFiles;  // file contents when sent

  void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) override;
  bool CreateGuidFirstField(uint32_t& field) override;
  std::string Today() override { return today; }
  std::unique_ptr<zel::raprint::RegistryKey> OpenVendorRoot() override;
  std::unique_ptr<zel::raprint::VendorLibrary> LoadVendorLibrary(const std::string& path, unsigned long& error) override;
  std::vector<std::string> RegisteredCspImages() override { return cspImages; }
  std::string SystemFolder() override { return systemFolder; }
  std::string ModuleFolder() override { return moduleFolder; }
  PrintStart StartPrintJob(const std::string& documentName) override;
  void DrawTextAt(int x, int y, const std::string& text) override { drawings.push_back({x, y, text}); }
  void EndPrintJob() override { ++endedJobs; }
  PaperSizeResult SetPaperSize(int16_t length, int16_t width) override;
  void SendFileToLinePrinter(const std::string& fileName) override;
};

}  // namespace raprint_testing
