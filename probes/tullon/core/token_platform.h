// Every operating-system service the token transports and the probe use,
// behind narrow interfaces: the shipped library binds the Windows APIs,
// the tests bind stand-ins that carry simulated tokens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "probes/tullon/core/token_status.h"

namespace zel::tullon {

// A file, pipe, smart-card context or card handle; 0 is none.
using OsHandle = uintptr_t;

enum class DeviceClass { kHid, kCdrom };

// SetupAPI.
class DeviceInterfaceSource {
 public:
  virtual ~DeviceInterfaceSource() = default;
  // The paths of the present interfaces of the class whose detail (and,
  // when asked, the device's SPDRP_CLASS property) can be read, in
  // enumeration order. False when the class cannot be enumerated at all.
  virtual bool ListPaths(DeviceClass deviceClass, bool requireClassProperty, std::vector<std::string>* paths) = 0;
};

struct HidReportLengths {
  uint16_t input = 0;
  uint16_t output = 0;
  uint16_t feature = 0;
};

// hid.dll, bound on first use.
class HidLibrary {
 public:
  virtual ~HidLibrary() = default;
  virtual bool ReadReportLengths(OsHandle device, HidReportLengths* lengths) = 0;
  virtual bool SetNumInputBuffers(OsHandle device, uint32_t count) = 0;
  virtual bool FlushQueue(OsHandle device) = 0;
};

enum class OpenMode {
  kOverlapped,  // HID: shared read/write, overlapped I/O
  kShared,      // CD-ROM: shared read/write
  kExclusive,   // middleware pipe: no sharing
};

// Files, overlapped I/O and device pipes.
class FileIo {
 public:
  virtual ~FileIo() = default;
  // 0 and the handle, or the Win32 error.
  virtual Status Open(const std::string& path, OpenMode mode, OsHandle* handle) = 0;
  virtual void Close(OsHandle handle) = 0;
  // One overlapped write or read waited for at most timeoutMs: 0,
  // kWaitTimeout (the request cancelled) or the Win32 error.
  virtual Status WriteTimed(OsHandle handle, const uint8_t* data, size_t size, uint32_t timeoutMs) = 0;
  virtual Status ReadTimed(OsHandle handle, uint8_t* buffer, size_t size, size_t* received, uint32_t timeoutMs) = 0;
  virtual void CancelIo(OsHandle handle) = 0;
  // Plain synchronous write and read: 0 or the Win32 error.
  virtual Status Write(OsHandle handle, const uint8_t* data, size_t size) = 0;
  virtual Status Read(OsHandle handle, uint8_t* buffer, size_t size, size_t* received) = 0;
};

// Named-pipe calls to the token middleware.
class NamedPipes {
 public:
  virtual ~NamedPipes() = default;
  // CallNamedPipeA: 0 or the Win32 error.
  virtual Status Call(const std::string& pipeName, const uint8_t* message, size_t size, uint8_t* reply,
                      size_t capacity, size_t* received, uint32_t timeoutMs) = 0;
  // WaitNamedPipeA with the pipe's default time-out.
  virtual bool WaitForInstance(const std::string& pipeName) = 0;
};

// One SCSI pass-through request of the CD-ROM transport.
struct PassThroughRequest {
  uint8_t operation = 0;  // first Cdb byte
  bool dataIn = false;    // receiving
  uint8_t* data = nullptr;
  uint32_t size = 0;
};

class ScsiPort {
 public:
  virtual ~ScsiPort() = default;
  // False when the request cannot be sent; otherwise the SCSI status.
  virtual bool PassThrough(OsHandle device, const PassThroughRequest& request, uint8_t* scsiStatus) = 0;
};

// PC/SC, always in user scope, shared mode and the T=1 protocol.
class SmartCards {
 public:
  virtual ~SmartCards() = default;
  virtual Status EstablishContext(OsHandle* context) = 0;
  // All reader groups; `length` is the room on entry, the written length after.
  virtual Status ListReaders(OsHandle context, char* names, uint32_t* length) = 0;
  virtual Status ReleaseContext(OsHandle context) = 0;
  virtual Status Connect(OsHandle context, const std::string& reader, OsHandle* card) = 0;
  virtual Status BeginTransaction(OsHandle card) = 0;
  virtual Status Transmit(OsHandle card, const uint8_t* command, size_t size, uint8_t* response,
                          size_t* responseLength) = 0;
  virtual Status Reconnect(OsHandle card) = 0;       // leaves the card as it is
  virtual Status EndTransaction(OsHandle card) = 0;  // leaves the card as it is
  virtual Status Disconnect(OsHandle card) = 0;      // leaves the card as it is
};

// What decides how CD-ROM-class tokens are reached.
class UserFacts {
 public:
  virtual ~UserFacts() = default;
  virtual bool IsUserAnAdmin() = 0;
  // The Winlogon value "allocatecdroms" when it can be read as REG_SZ.
  virtual std::optional<std::string> AllocateCdroms() = 0;
};

// One machine-wide per-device mutex, open; closed when it goes.
class DeviceMutex {
 public:
  virtual ~DeviceMutex() = default;
  // Waits at most timeoutMs; true when the mutex is ours (an abandoned
  // mutex counts as ours).
  virtual bool Acquire(uint32_t timeoutMs) = 0;
  virtual void Release() = 0;
};

// The per-device mutexes shared with the token middleware.
class DeviceLocks {
 public:
  virtual ~DeviceLocks() = default;
  // Opens the named mutex, or creates it open to every user and to
  // low-integrity processes; null when neither works.
  virtual std::unique_ptr<DeviceMutex> OpenOrCreate(const std::string& name) = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual void Sleep(uint32_t milliseconds) = 0;
};

// GetVersionExW, read once when the library is loaded.
struct OsVersionFacts {
  uint32_t platformId = 0;
  uint32_t major = 0;
  uint32_t minor = 0;
};

struct TokenPlatform {
  DeviceInterfaceSource& devices;
  HidLibrary& hid;
  FileIo& files;
  NamedPipes& pipes;
  ScsiPort& scsi;
  SmartCards& cards;
  UserFacts& user;
  DeviceLocks& locks;
  Clock& clock;
  OsVersionFacts version;
};

}  // namespace zel::tullon
