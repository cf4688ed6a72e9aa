/*
 * Implements the fake platform's services as records and canned answers kept in FakePlatform's
 * public fields. FakeKey serves the vendor registry from subkeys, and FakeLibrary serves exports
 * from libraries. Both hold a reference to the platform, so a test's later changes to those fields
 * show at once, and the platform must outlive every key and library it hands out.
 */
#include "controls/raprint/tests/fake_platform.h"

#include <fstream>
#include <sstream>

namespace raprint_testing {
namespace {

// A key over the fake registry: the root has a null subkey_, and each opened subkey points at its
// FakeSubkey entry.
class FakeKey : public zel::raprint::RegistryKey {
 public:
  FakeKey(FakePlatform& platform, const FakeSubkey* subkey) : platform_(platform), subkey_(subkey) {}

  // Whichever key it is called on, this lists the platform's top-level subkeys. Past the end it
  // gives kNoMoreItems, or enumFailureAt when a test has set a failure.
  RegStatus EnumSubkey(uint32_t index, std::string& name) override {
    if (index < platform_.subkeys.size()) {
      name = platform_.subkeys[index].name;
      return RegStatus::kOk;
    }
    return platform_.enumFailureAt == RegStatus::kOk ? RegStatus::kNoMoreItems : platform_.enumFailureAt;
  }
  // The first subkey with the name wins; a subkey with opens set to false is found but returns
  // null, like a key that cannot be opened.
  std::unique_ptr<RegistryKey> OpenSubkey(const std::string& name) override {
    for (const FakeSubkey& subkey : platform_.subkeys) {
      if (subkey.name == name) return subkey.opens ? std::make_unique<FakeKey>(platform_, &subkey) : nullptr;
    }
    return nullptr;
  }
  // Call only on a key from OpenSubkey, since the root has no values. A missing value reads as
  // kFailed, and a listed value with a non-kOk status returns that status and leaves data
  // unchanged.
  RegStatus ReadValue(const char* name, std::vector<unsigned char>& data) override {
    auto found = subkey_->values.find(name);
    if (found == subkey_->values.end()) return RegStatus::kFailed;
    if (found->second.status == RegStatus::kOk) data = found->second.data;
    return found->second.status;
  }

 private:
  FakePlatform& platform_;
  const FakeSubkey* subkey_;
};

// Counts itself in liveLibraries while it exists, so tests can check that every loaded library is
// released.
class FakeLibrary : public zel::raprint::VendorLibrary {
 public:
  FakeLibrary(FakePlatform& platform, const std::map<std::string, void*>& exports)
      : platform_(platform), exports_(exports) {
    ++platform_.liveLibraries;
  }
  ~FakeLibrary() override { --platform_.liveLibraries; }
  // An export not in the map sets error to kMissingExportError and returns null.
  void* Find(const char* name, unsigned long& error) override {
    auto found = exports_.find(name);
    if (found != exports_.end()) return found->second;
    error = FakePlatform::kMissingExportError;
    return nullptr;
  }

 private:
  FakePlatform& platform_;
  // Refers to the export map inside FakePlatform::libraries, which must stay in place while the
  // library lives.
  const std::map<std::string, void*>& exports_;
};

}  // namespace

// Little-endian, low byte first: Dword(0x0102) gives 02 01 00 00.
FakeValue Dword(uint32_t value) {
  return {RegStatus::kOk, {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                           static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)}};
}

// Appends the terminating zero that a registry string carries: "ab" gives 'a', 'b', 0.
FakeValue Text(const std::string& text) {
  FakeValue value{RegStatus::kOk, std::vector<unsigned char>(text.begin(), text.end())};
  value.data.push_back(0);
  return value;
}

void FakePlatform::ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) {
  messages.push_back({text, title, icon});
}

// Hands out consecutive values starting at nextGuidField, e.g. 0x0012ABCD then 0x0012ABCE; when
// guidWorks is false it fails and field is left unchanged.
bool FakePlatform::CreateGuidFirstField(uint32_t& field) {
  if (!guidWorks) return false;
  field = nextGuidField++;
  return true;
}

// A null return stands for a missing vendor root.
std::unique_ptr<zel::raprint::RegistryKey> FakePlatform::OpenVendorRoot() {
  return rootExists ? std::make_unique<FakeKey>(*this, nullptr) : nullptr;
}

// Every attempted path is recorded in loaded, including those that fail with kMissingFileError.
std::unique_ptr<zel::raprint::VendorLibrary> FakePlatform::LoadVendorLibrary(const std::string& path,
                                                                       unsigned long& error) {
  loaded.push_back(path);
  auto found = libraries.find(path);
  if (found == libraries.end()) {
    error = kMissingFileError;
    return nullptr;
  }
  return std::make_unique<FakeLibrary>(*this, found->second);
}

PrintStart FakePlatform::StartPrintJob(const std::string& documentName) {
  jobs.push_back(documentName);
  return printStart;
}

PaperSizeResult FakePlatform::SetPaperSize(int16_t length, int16_t width) {
  paperSizes.push_back({length, width});
  return paperSize;
}

// Reads the whole file at send time, so tests can check its bytes even after the control deletes
// it.
void FakePlatform::SendFileToLinePrinter(const std::string& fileName) {
  std::ifstream file(fileName, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  linePrinterFiles.push_back(text.str());
}

}  // namespace raprint_testing
