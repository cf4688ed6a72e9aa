// The control's error numbers, as script reads them from errorNo.
#pragma once

#include <cstdint>

namespace zel::raprint {

constexpr int32_t kSuccess = 0;
constexpr int32_t kNoDeviceContext = -1;
constexpr int32_t kAbortProcFailed = -2;
constexpr int32_t kStartDocFailed = -3;
constexpr int32_t kOpenPrinterFailed = -6;
constexpr int32_t kPaperSizeUnsupported = -7;
constexpr int32_t kPaperSizeRejected = -8;
constexpr int32_t kNoDocumentName = -9;
constexpr int32_t kDecryptFailed = -10;
// SetProviderName also reports this number, as a warning, when it is given no name.
constexpr int32_t kNothingToOutput = -13;
constexpr int32_t kTemporaryFileFailed = -14;
// RenewPin ends with this one number whatever step failed, though each step shows its own message.
constexpr int32_t kRenewPinFailed = -16;
// ScanAllMedia gives kRegistryNoMemory when reading a vendor's path value reports no memory, and
// kRegistryFailed for any other registry failure.
constexpr int32_t kRegistryFailed = -23;
constexpr int32_t kRegistryNoMemory = -24;
constexpr int32_t kNoVendorForCardType = -25;
constexpr int32_t kExportMissing = -26;
constexpr int32_t kMissingArgument = -27;
constexpr int32_t kUserPinLength = -29;
constexpr int32_t kNoRandomNumber = -30;

}  // namespace zel::raprint
