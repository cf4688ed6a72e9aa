// Finding a card vendor's libraries in the registry by card type, and the
// signatures of the outside libraries' exports.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "controls/raprint/ra_platform.h"

namespace zel::raprint {

constexpr char kVendorTypeValue[] = "ZELMID";
constexpr char kHardControlPathValue[] = "ZELHardCtrlPath";
constexpr char kSoftControlPathValue[] = "ZELSoftCtrlPath";
constexpr char kDriverEditionValue[] = "ZELCtrlEdition";

enum class LibraryKind { kHard, kSoft };

// Hard-control library.
using GetMediaIdFn = int (*)(char* buffer, int* length);
using GetListNumFn = int (*)();
using InitCardFn = int (*)(const char* mediaId, const char* userPin, const char* newPin);
using ChangePinFn = int (*)(const char* mediaId, const char* oldPin, const char* newPin);
using CheckFn = int (*)(char* buffer);
// Soft-control library.
using CspNameFn = int (*)(char* buffer, int* length);
using CertQueryFn = int (*)(const char* certDn, char* buffer, int* length);
// Unblock libraries.
using UnblockFn = int (*)(char* unlockPin, char* newPin);

// A string value without its terminating NULs.
std::string ValueText(const std::vector<unsigned char>& data);

// The vendor subkey whose "ZELMID" equals the card type, first in
// enumeration order; error is -23, -24 or -25 when there is none.
struct VendorKey {
  int32_t error = 0;
  std::unique_ptr<RegistryKey> key;
};
VendorKey FindVendorKey(RaPlatform& platform, int32_t cardType);

// The vendor's library of the kind, loaded. A library that cannot be
// loaded is no lookup failure: `library` is null and `loadError` holds the
// system error number, reported like a missing export.
struct VendorLookup {
  int32_t error = 0;
  std::unique_ptr<VendorLibrary> library;
  unsigned long loadError = 0;
};
VendorLookup LookUpVendorLibrary(RaPlatform& platform, int32_t cardType, LibraryKind kind);

// Every hard- and soft-control library path the vendor key names; keys
// or values that cannot be read are passed over.
std::vector<std::string> VendorLibraryPaths(RaPlatform& platform);

}  // namespace zel::raprint
