/*
 * Reaches tokens through the middleware's named pipes: one pipe answers a list request with a
 * multi-string of device names, and each device has its own pipe built from its name less the
 * first four characters. Enumerate and Open retry while the pipe reports busy, pausing or waiting
 * for a free instance between tries. Transmit is a plain write of the command followed by one read
 * of the answer on the exclusive handle.
 */
#include "probes/tullon/core/pipe_transport.h"

#include <vector>

#include "probes/tullon/core/multi_string.h"

namespace zel::tullon {

namespace {

constexpr char kPipeNamePrefix[] = "\\\\.\\pipe\\OnKey193B_Pipe00_Device_";
constexpr char kListSuffix[] = "List";
constexpr size_t kNamespacePrefixLength = 4;

}  // namespace

std::string MiddlewarePipeName(const std::string& suffix) { return kPipeNamePrefix + suffix; }

std::string MiddlewareListPipeName() { return MiddlewarePipeName(kListSuffix); }

std::string DeviceNameSuffix(const std::string& deviceName) {
  // A name of four characters or fewer gives an empty suffix, so its pipe name is the bare prefix.
  return deviceName.size() > kNamespacePrefixLength ? deviceName.substr(kNamespacePrefixLength) : std::string();
}

std::string MiddlewareDevicePipeName(const std::string& deviceName) {
  return MiddlewarePipeName(DeviceNameSuffix(deviceName));
}

void PipeTransport::Enumerate(char* area, size_t room) {
  MultiStringWriter list(area, room);
  // With room 0 there is no list to write and no reply area to size.
  if (room == 0) return;
  // The reply lands in a scratch area first: only whole names that fit
  // reach the list.
  std::vector<uint8_t> reply(room, 0);
  const std::string pipe = MiddlewareListPipeName();
  const auto* request = reinterpret_cast<const uint8_t*>(kMiddlewareListRequest);
  for (int attempt = 1; attempt <= kMiddlewareAttempts; ++attempt) {
    size_t received = 0;
    Status status = platform_.pipes.Call(pipe, request, sizeof(kMiddlewareListRequest), reply.data(), reply.size(),
                                         &received, kMiddlewareListTimeoutMs);
    if (status == kOk) {
      for (const std::string& name : ParseMultiString(reinterpret_cast<const char*>(reply.data()), received)) {
        list.Append(name);
      }
      return;
    }
    // Only kPipeBusy is retried, up to kMiddlewareAttempts calls: 5 tries mean at most 4 pauses of
    // 500 ms; any other error leaves the list empty.
    if (status != kPipeBusy || attempt == kMiddlewareAttempts) return;
    platform_.clock.Sleep(kMiddlewareBusyPauseMs);
  }
}

Status PipeTransport::Open(const char* name, TokenDevice* device) {
  const std::string pipe = MiddlewareDevicePipeName(name);
  for (int attempt = 1; attempt <= kMiddlewareAttempts; ++attempt) {
    OsHandle handle = 0;
    Status status = platform_.files.Open(pipe, OpenMode::kExclusive, &handle);
    if (status == kOk) {
      device->handle = handle;
      return kOk;
    }
    // A busy pipe waits for a free instance and tries again; a failed wait, another error or a
    // fifth busy answer gives kUnknownReader.
    if (status != kPipeBusy || !platform_.pipes.WaitForInstance(pipe)) break;
  }
  return kUnknownReader;
}

Status PipeTransport::Transmit(const uint8_t* command, size_t size, uint8_t* response, size_t* responseLength,
                               TokenDevice* device) {
  Status status = platform_.files.Write(device->handle, command, size);
  if (status != kOk) return status;
  size_t received = 0;
  // The answer is one Read of at most the caller's capacity; responseLength becomes the bytes that
  // read returned.
  status = platform_.files.Read(device->handle, response, *responseLength, &received);
  if (status != kOk) return status;
  *responseLength = received;
  return kOk;
}

void PipeTransport::Close(TokenDevice* device) {
  // Zeroing the handle lets Close run twice without closing anything twice.
  if (device->handle != 0) platform_.files.Close(device->handle);
  device->handle = 0;
}

}  // namespace zel::tullon
