// The Windows bindings of the token platform: SetupAPI, hid.dll, files and
// overlapped I/O, pipes, SCSI pass-through, PC/SC, the user's rights, the
// registry and the per-device mutexes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/win/unique_handle.h"
#include "probes/tullon/core/token_platform.h"

namespace zel::tullon {

OsVersionFacts ReadOsVersionFacts();

class Win32DeviceInterfaces : public DeviceInterfaceSource {
 public:
  bool ListPaths(DeviceClass deviceClass, bool requireClassProperty, std::vector<std::string>* paths) override;
};

class Win32HidLibrary : public HidLibrary {
 public:
  Win32HidLibrary();
  ~Win32HidLibrary() override;
  bool ReadReportLengths(OsHandle device, HidReportLengths* lengths) override;
  bool SetNumInputBuffers(OsHandle device, uint32_t count) override;
  bool FlushQueue(OsHandle device) override;

 private:
  struct EntryPoints;
  const EntryPoints* Bind();

  bool attempted_ = false;
  bool bound_ = false;
  // hid.dll stays loaded for the life of the process: releasing it while
  // the probe library is unloaded would run inside the loader lock.
  HMODULE module_ = nullptr;
  std::unique_ptr<EntryPoints> entries_;
};

class Win32FileIo : public FileIo {
 public:
  Status Open(const std::string& path, OpenMode mode, OsHandle* handle) override;
  void Close(OsHandle handle) override;
  Status WriteTimed(OsHandle handle, const uint8_t* data, size_t size, uint32_t timeoutMs) override;
  Status ReadTimed(OsHandle handle, uint8_t* buffer, size_t size, size_t* received, uint32_t timeoutMs) override;
  void CancelIo(OsHandle handle) override;
  Status Write(OsHandle handle, const uint8_t* data, size_t size) override;
  Status Read(OsHandle handle, uint8_t* buffer, size_t size, size_t* received) override;
};

class Win32NamedPipes : public NamedPipes {
 public:
  Status Call(const std::string& pipeName, const uint8_t* message, size_t size, uint8_t* reply, size_t capacity,
              size_t* received, uint32_t timeoutMs) override;
  bool WaitForInstance(const std::string& pipeName) override;
};

// The 80-byte SCSI_PASS_THROUGH_DIRECT request with its sense area at 48.
inline constexpr size_t kPassThroughBufferSize = 80;
void FillPassThroughRequest(const PassThroughRequest& request, uint8_t* buffer);

class Win32ScsiPort : public ScsiPort {
 public:
  bool PassThrough(OsHandle device, const PassThroughRequest& request, uint8_t* scsiStatus) override;
};

class Win32SmartCards : public SmartCards {
 public:
  Status EstablishContext(OsHandle* context) override;
  Status ListReaders(OsHandle context, char* names, uint32_t* length) override;
  Status ReleaseContext(OsHandle context) override;
  Status Connect(OsHandle context, const std::string& reader, OsHandle* card) override;
  Status BeginTransaction(OsHandle card) override;
  Status Transmit(OsHandle card, const uint8_t* command, size_t size, uint8_t* response,
                  size_t* responseLength) override;
  Status Reconnect(OsHandle card) override;
  Status EndTransaction(OsHandle card) override;
  Status Disconnect(OsHandle card) override;
};

class Win32UserFacts : public UserFacts {
 public:
  bool IsUserAnAdmin() override;
  std::optional<std::string> AllocateCdroms() override;
};

class Win32DeviceMutex : public DeviceMutex {
 public:
  explicit Win32DeviceMutex(zel::UniqueHandle mutex) : mutex_(std::move(mutex)) {}
  bool Acquire(uint32_t timeoutMs) override;
  void Release() override;
  HANDLE Handle() const { return mutex_.Get(); }

 private:
  zel::UniqueHandle mutex_;
};

class Win32DeviceLocks : public DeviceLocks {
 public:
  explicit Win32DeviceLocks(OsVersionFacts version) : version_(version) {}
  std::unique_ptr<DeviceMutex> OpenOrCreate(const std::string& name) override;

 private:
  zel::UniqueHandle Create(const wchar_t* name);

  OsVersionFacts version_;
};

class Win32Clock : public Clock {
 public:
  void Sleep(uint32_t milliseconds) override;
};

// All the real bindings together.
class Win32TokenBindings {
 public:
  explicit Win32TokenBindings(OsVersionFacts version) : version_(version), locks_(version) {}

  // The platform over the real bindings; `user` answers the rights and
  // CD-ROM allocation questions instead of the system where given.
  TokenPlatform Platform(UserFacts* user = nullptr) {
    return TokenPlatform{devices_, hid_, files_, pipes_, scsi_, cards_, user ? *user : user_, locks_, clock_, version_};
  }

 private:
  OsVersionFacts version_;
  Win32DeviceInterfaces devices_;
  Win32HidLibrary hid_;
  Win32FileIo files_;
  Win32NamedPipes pipes_;
  Win32ScsiPort scsi_;
  Win32SmartCards cards_;
  Win32UserFacts user_;
  Win32DeviceLocks locks_;
  Win32Clock clock_;
};

}  // namespace zel::tullon
