// Stand-in for the Tendyron token middleware: serves the device list on
// "\\.\pipe\OnKey193B_Pipe00_Device_List" and one pipe per simulated token
// relaying raw APDUs, and can hold a device's mutex on request.
//
//   token_middleware.exe <tag> [--busy] <device name>=<type code text>...
//
// Events named after <tag>: "_ready" (set once serving), "_quit" (ends the
// process), "_hold" (take the first device's mutex, then set "_held" and
// keep it until "_release"). With --busy the list pipe's only instance is
// kept connected by the stand-in itself, so every caller finds it busy.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/win/unique_handle.h"
#include "probes/tullon/core/pipe_transport.h"
#include "probes/tullon/core/token_probe.h"
#include "testing/token_simulator/tendyron_chip.h"

namespace {

constexpr DWORD kPipeBuffer = 4096;

struct Device {
  std::string name;
  zel_testing::TendyronChip chip;
  zel::UniqueHandle pipe;
};

struct DeviceList {
  std::string names;  // multi-string
  zel::UniqueHandle pipe;
};

zel::UniqueHandle Event(const std::string& tag, const char* suffix, BOOL manualReset) {
  return zel::UniqueHandle(CreateEventA(nullptr, manualReset, FALSE, (tag + suffix).c_str()));
}

HANDLE MessagePipe(const std::string& name) {
  return CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1,
                          kPipeBuffer, kPipeBuffer, 0, nullptr);
}

bool Connect(HANDLE pipe) { return ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED; }

// Answers each "DeviceListA" request with the multi-string of device names.
DWORD WINAPI ServeList_Thread(LPVOID parameter) {
  auto* list = static_cast<DeviceList*>(parameter);
  HANDLE pipe = list->pipe.Get();
  for (;;) {
    if (!Connect(pipe)) return 1;
    char request[64] = {};
    DWORD size = 0;
    if (ReadFile(pipe, request, sizeof request, &size, nullptr) && size == 12 &&
        std::string(request, size) == std::string("DeviceListA", 12)) {
      DWORD written = 0;
      WriteFile(pipe, list->names.data(), static_cast<DWORD>(list->names.size()), &written, nullptr);
      FlushFileBuffers(pipe);
    }
    DisconnectNamedPipe(pipe);
  }
}

// One client at a time: each message is one command APDU, each reply its answer.
DWORD WINAPI ServeDevice_Thread(LPVOID parameter) {
  auto* device = static_cast<Device*>(parameter);
  HANDLE pipe = device->pipe.Get();
  for (;;) {
    if (!Connect(pipe)) return 1;
    uint8_t command[kPipeBuffer];
    DWORD size = 0;
    while (ReadFile(pipe, command, sizeof command, &size, nullptr)) {
      std::vector<uint8_t> answer = device->chip.Answer(std::vector<uint8_t>(command, command + size));
      DWORD written = 0;
      if (!WriteFile(pipe, answer.data(), static_cast<DWORD>(answer.size()), &written, nullptr)) break;
    }
    DisconnectNamedPipe(pipe);
  }
}

bool StartThread(LPTHREAD_START_ROUTINE routine, void* parameter) {
  zel::UniqueHandle thread(CreateThread(nullptr, 0, routine, parameter, 0, nullptr));
  return thread.IsValid();
}

// Keeps the list pipe's single instance connected to ourselves.
zel::UniqueHandle OccupyListPipe(zel::UniqueHandle* server) {
  server->Reset(MessagePipe(zel::tullon::MiddlewareListPipeName()));
  return zel::UniqueHandle(CreateFileA(zel::tullon::MiddlewareListPipeName().c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                       nullptr, OPEN_EXISTING, 0, nullptr));
}

void HoldMutexOnRequest(const std::string& tag, const std::string& deviceName, HANDLE quit) {
  zel::UniqueHandle hold = Event(tag, "_hold", FALSE);
  zel::UniqueHandle held = Event(tag, "_held", FALSE);
  zel::UniqueHandle release = Event(tag, "_release", FALSE);
  HANDLE waits[] = {quit, hold.Get()};
  while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
    zel::UniqueHandle mutex(CreateMutexA(nullptr, FALSE, zel::tullon::DeviceMutexName(deviceName).c_str()));
    WaitForSingleObject(mutex.Get(), INFINITE);
    SetEvent(held.Get());
    WaitForSingleObject(release.Get(), INFINITE);
    ReleaseMutex(mutex.Get());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: token_middleware <tag> [--busy] <device name>=<type code>...\n");
    return 2;
  }
  const std::string tag = argv[1];
  bool busy = false;
  std::vector<std::unique_ptr<Device>> devices;
  for (int i = 2; i < argc; ++i) {
    std::string argument = argv[i];
    size_t equals = argument.rfind('=');
    if (argument == "--busy") {
      busy = true;
    } else if (equals != std::string::npos) {
      auto device = std::make_unique<Device>();
      device->name = argument.substr(0, equals);
      device->chip = zel_testing::TendyronChip(zel_testing::ChipOfType(argument.substr(equals + 1)));
      devices.push_back(std::move(device));
    }
  }
  zel::UniqueHandle ready = Event(tag, "_ready", TRUE);
  zel::UniqueHandle quit = Event(tag, "_quit", TRUE);

  // Every pipe exists before "_ready" is set.
  DeviceList list;
  zel::UniqueHandle listClient;
  if (busy) {
    listClient = OccupyListPipe(&list.pipe);
  } else {
    for (const auto& device : devices) list.names += device->name + '\0';
    list.names += '\0';
    list.pipe.Reset(MessagePipe(zel::tullon::MiddlewareListPipeName()));
    if (!list.pipe || !StartThread(ServeList_Thread, &list)) return 1;
  }
  for (auto& device : devices) {
    device->pipe.Reset(MessagePipe(zel::tullon::MiddlewareDevicePipeName(device->name)));
    if (!device->pipe || !StartThread(ServeDevice_Thread, device.get())) return 1;
  }
  SetEvent(ready.Get());
  if (!devices.empty()) {
    HoldMutexOnRequest(tag, devices.front()->name, quit.Get());
  } else {
    WaitForSingleObject(quit.Get(), INFINITE);
  }
  // Threads still wait in their pipes; the process ends them.
  ExitProcess(0);
}
