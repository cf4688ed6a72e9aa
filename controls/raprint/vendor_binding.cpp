/*
 * Looks up card vendors under a registry root that the platform opens. FindVendorKey walks the
 * subkeys in enumeration order and stops at the first one whose type value, read as a
 * little-endian number, equals the card type. LookUpVendorLibrary reads the hard or soft path
 * value from that key and hands the text to the platform to load. VendorLibraryPaths collects
 * every path value it can read. Registry failures become error numbers, while a library that fails
 * to load comes back as a null library with its system error for the caller to report.
 */
#include "controls/raprint/vendor_binding.h"

#include "controls/raprint/error_numbers.h"

namespace zel::raprint {
namespace {

// Only an out-of-memory status gets its own number; every other non-OK read status collapses into
// the general registry failure.
int32_t ErrorOf(RegStatus status) { return status == RegStatus::kNoMemory ? kRegistryNoMemory : kRegistryFailed; }

// The first four bytes, little-endian; a shorter value is zero-extended.
int32_t CardTypeOf(const std::vector<unsigned char>& data) {
  uint32_t value = 0;
  // Example: bytes {7,0,0,0} give 7, a single byte {7} also gives 7, and {1,2} gives 0x0201 = 513;
  // bytes past the fourth are ignored.
  for (size_t i = 0; i < 4 && i < data.size(); ++i) value |= static_cast<uint32_t>(data[i]) << (8 * i);
  return static_cast<int32_t>(value);
}

}  // namespace

std::string ValueText(const std::vector<unsigned char>& data) {
  std::string text(data.begin(), data.end());
  // Example: "abc\0\0" becomes "abc"; text with no NUL is kept whole, and a value that starts with
  // NUL becomes empty.
  const size_t end = text.find('\0');
  if (end != std::string::npos) text.resize(end);
  return text;
}

VendorKey FindVendorKey(RaPlatform& platform, int32_t cardType) {
  std::unique_ptr<RegistryKey> root = platform.OpenVendorRoot();
  if (!root) return {kRegistryFailed, nullptr};
  for (uint32_t index = 0;; ++index) {
    std::string name;
    const RegStatus listed = root->EnumSubkey(index, name);
    // Running out of subkeys, including an empty root, is the no-vendor case and not a registry
    // failure.
    if (listed == RegStatus::kNoMoreItems) return {kNoVendorForCardType, nullptr};
    if (listed != RegStatus::kOk) return {kRegistryFailed, nullptr};
    std::unique_ptr<RegistryKey> vendor = root->OpenSubkey(name);
    if (!vendor) return {kRegistryFailed, nullptr};
    std::vector<unsigned char> data;
    const RegStatus read = vendor->ReadValue(kVendorTypeValue, data);
    // A vendor subkey without a readable type value ends the search with an error; it is not
    // skipped.
    if (read != RegStatus::kOk) return {ErrorOf(read), nullptr};
    // The first match wins, so a later vendor with the same card type is never reached.
    if (CardTypeOf(data) == cardType) return {kSuccess, std::move(vendor)};
  }
}

VendorLookup LookUpVendorLibrary(RaPlatform& platform, int32_t cardType, LibraryKind kind) {
  VendorKey vendor = FindVendorKey(platform, cardType);
  // Lookup failures carry no library and no load error.
  if (vendor.error != kSuccess) return {vendor.error, nullptr, 0};
  std::vector<unsigned char> data;
  const RegStatus read =
      vendor.key->ReadValue(kind == LibraryKind::kHard ? kHardControlPathValue : kSoftControlPathValue, data);
  if (read != RegStatus::kOk) return {ErrorOf(read), nullptr, 0};
  // error stays at its default of 0 here, so a library that fails to load is reported through a
  // null library and loadError, not through error.
  VendorLookup lookup;
  lookup.library = platform.LoadVendorLibrary(ValueText(data), lookup.loadError);
  return lookup;
}

std::vector<std::string> VendorLibraryPaths(RaPlatform& platform) {
  std::vector<std::string> paths;
  std::unique_ptr<RegistryKey> root = platform.OpenVendorRoot();
  if (!root) return paths;
  std::string name;
  // Any status other than OK ends the walk, including a real registry error, and the paths
  // gathered so far are still returned.
  for (uint32_t index = 0; root->EnumSubkey(index, name) == RegStatus::kOk; ++index) {
    std::unique_ptr<RegistryKey> vendor = root->OpenSubkey(name);
    // Unlike FindVendorKey, a subkey that cannot be opened or lacks a value is passed over instead
    // of ending the search.
    if (!vendor) continue;
    for (const char* value : {kHardControlPathValue, kSoftControlPathValue}) {
      std::vector<unsigned char> data;
      if (vendor->ReadValue(value, data) == RegStatus::kOk) paths.push_back(ValueText(data));
    }
  }
  return paths;
}

}  // namespace zel::raprint
