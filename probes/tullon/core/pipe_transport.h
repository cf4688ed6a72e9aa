// Tokens reached through the token middleware, which relays raw APDUs over
// one named pipe per device.
#pragma once

#include <string>

#include "probes/tullon/core/token_transport.h"

namespace zel::tullon {

inline constexpr char kMiddlewareListRequest[] = "DeviceListA";  // sent with its NUL
inline constexpr uint32_t kMiddlewareListTimeoutMs = 10000;
inline constexpr int kMiddlewareAttempts = 5;
inline constexpr uint32_t kMiddlewareBusyPauseMs = 500;

// "\\.\pipe\OnKey193B_Pipe00_Device_" + suffix.
std::string MiddlewarePipeName(const std::string& suffix);
// The list pipe, and a device's pipe (its name less the first four characters).
std::string MiddlewareListPipeName();
std::string MiddlewareDevicePipeName(const std::string& deviceName);

// The device name less its namespace prefix (its first four characters).
std::string DeviceNameSuffix(const std::string& deviceName);

class PipeTransport : public TokenTransport {
 public:
  explicit PipeTransport(TokenPlatform& platform) : platform_(platform) {}

  void Enumerate(char* area, size_t room) override;
  Status Open(const char* name, TokenDevice* device) override;
  Status Transmit(const uint8_t* command, size_t size, uint8_t* response, size_t* responseLength,
                  TokenDevice* device) override;
  void Close(TokenDevice* device) override;

 private:
  TokenPlatform& platform_;
};

}  // namespace zel::tullon
