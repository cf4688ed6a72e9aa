// Status values of the token transports: 0 for success, PC/SC codes for
// device-level failures, Win32 error codes passed on unchanged.
#pragma once

#include <cstdint>

namespace zel::tullon {

using Status = uint32_t;

inline constexpr Status kOk = 0;
inline constexpr Status kInvalidHandle = 0x80100003;   // SCARD_E_INVALID_HANDLE
inline constexpr Status kUnknownReader = 0x80100009;   // SCARD_E_UNKNOWN_READER
inline constexpr Status kNoSmartCard = 0x8010000C;     // SCARD_E_NO_SMARTCARD
inline constexpr Status kNotReady = 0x80100010;        // SCARD_E_NOT_READY
inline constexpr Status kResetCard = 0x80100068;       // SCARD_W_RESET_CARD
inline constexpr Status kOutOfMemory = 0x8007000E;     // E_OUTOFMEMORY
inline constexpr Status kWaitTimeout = 258;            // WAIT_TIMEOUT
inline constexpr Status kNotEnoughMemory = 8;          // ERROR_NOT_ENOUGH_MEMORY
inline constexpr Status kNotSupported = 50;            // ERROR_NOT_SUPPORTED
inline constexpr Status kPipeBusy = 231;               // ERROR_PIPE_BUSY

}  // namespace zel::tullon
