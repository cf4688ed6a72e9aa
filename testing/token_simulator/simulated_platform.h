// Stand-ins for every operating-system service the Tendyron probe uses,
// carrying simulated tokens: HID devices answering in reports, CD-ROM
// drives answering SCSI pass-through requests, the middleware's pipes and
// PC/SC readers. Each call that matters is recorded for the tests.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "probes/tullon/core/token_platform.h"
#include "testing/token_simulator/tendyron_chip.h"

namespace zel_testing {

enum class Via { kHid, kCdrom, kPipe, kReader };

struct SimulatedDevice {
  Via via = Via::kHid;
  std::string name;          // device path, middleware name or reader name
  TendyronChip chip;
  int listings = -1;         // how many enumerations still list it; -1 always
  int keepAlives = 0;        // HID: keep-alive reports before each answer
};

struct ScsiRecord {
  uint8_t operation;
  bool dataIn;
  uint32_t size;
};

class SimulatedTokenPlatform : public zel::tullon::DeviceInterfaceSource,
                               public zel::tullon::HidLibrary,
                               public zel::tullon::FileIo,
                               public zel::tullon::NamedPipes,
                               public zel::tullon::ScsiPort,
                               public zel::tullon::SmartCards,
                               public zel::tullon::UserFacts,
                               public zel::tullon::DeviceLocks,
                               public zel::tullon::Clock {
 public:
  using OsHandle = zel::tullon::OsHandle;
  using Status = zel::tullon::Status;

  SimulatedTokenPlatform();

  // The platform as the probe takes it (Windows 7 version facts).
  zel::tullon::TokenPlatform& Platform() { return platform_; }

  SimulatedDevice& Add(Via via, const std::string& name, ChipConfig chip = ChipConfig());

  // Knobs.
  bool administrator = true;
  std::optional<std::string> allocateCdroms;
  zel::tullon::HidReportLengths hidLengths{64, 64, 64};
  bool hidCapsReadable = true;
  size_t hidReportsPerRead = 1;
  bool smartCardServiceRunning = true;
  int resetCardTransmits = 0;     // PC/SC transmits answered SCARD_W_RESET_CARD first
  int busyListCalls = 0;          // middleware list calls answered ERROR_PIPE_BUSY first
  int busyPipeOpens = 0;          // device pipe opens answered ERROR_PIPE_BUSY first
  bool pipeInstanceFreed = true;  // what WaitNamedPipe answers
  uint8_t scsiStatus = 0;
  std::set<std::string> busyLocks;  // mutex names another process keeps holding

  // Records.
  std::vector<std::string> events;             // locks, opens and closes in order
  std::vector<std::vector<uint8_t>> hidWritten;  // output reports
  std::vector<ScsiRecord> scsiRequests;
  std::vector<std::string> cardCalls;
  std::vector<uint32_t> sleeps;
  int listCalls = 0;
  int cancelledIo = 0;
  int capsReads = 0;
  int inputBufferSettings = 0;
  int openContexts = 0;
  std::vector<std::string> classPropertyRequests;
  std::vector<uint32_t> lockWaits;  // the time limit of every wait for a device mutex
  int openLocks = 0;                // device mutexes open now

  // DeviceInterfaceSource
  bool ListPaths(zel::tullon::DeviceClass deviceClass, bool requireClassProperty,
                 std::vector<std::string>* paths) override;
  // HidLibrary
  bool ReadReportLengths(OsHandle device, zel::tullon::HidReportLengths* lengths) override;
  bool SetNumInputBuffers(OsHandle device, uint32_t count) override;
  bool FlushQueue(OsHandle device) override;
  // FileIo
  Status Open(const std::string& path, zel::tullon::OpenMode mode, OsHandle* handle) override;
  void Close(OsHandle handle) override;
  Status WriteTimed(OsHandle handle, const uint8_t* data, size_t size, uint32_t timeoutMs) override;
  Status ReadTimed(OsHandle handle, uint8_t* buffer, size_t size, size_t* received, uint32_t timeoutMs) override;
  void CancelIo(OsHandle handle) override;
  Status Write(OsHandle handle, const uint8_t* data, size_t size) override;
  Status Read(OsHandle handle, uint8_t* buffer, size_t size, size_t* received) override;
  // NamedPipes
  Status Call(const std::string& pipeName, const uint8_t* message, size_t size, uint8_t* reply, size_t capacity,
              size_t* received, uint32_t timeoutMs) override;
  bool WaitForInstance(const std::string& pipeName) override;
  // ScsiPort
  bool PassThrough(OsHandle device, const zel::tullon::PassThroughRequest& request, uint8_t* scsiStatus) override;
  // SmartCards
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
  // UserFacts
  bool IsUserAnAdmin() override { return administrator; }
  std::optional<std::string> AllocateCdroms() override { return allocateCdroms; }
  // DeviceLocks
  std::unique_ptr<zel::tullon::DeviceMutex> OpenOrCreate(const std::string& name) override;
  // Clock
  void Sleep(uint32_t milliseconds) override { sleeps.push_back(milliseconds); }

 private:
  struct OpenDevice {
    SimulatedDevice* device;
    std::vector<uint8_t> message;          // HID output being gathered
    std::deque<std::vector<uint8_t>> input;  // HID input reports waiting
    std::vector<uint8_t> answer;           // pipe answer, or the CD-ROM answer area
  };

  std::vector<SimulatedDevice*> Listed(Via via);
  SimulatedDevice* Find(Via via, const std::string& name);
  void QueueHidAnswer(OpenDevice& open, const std::vector<uint8_t>& answer);

  zel::tullon::TokenPlatform platform_;
  std::vector<std::unique_ptr<SimulatedDevice>> devices_;
  std::map<OsHandle, OpenDevice> open_;
  OsHandle nextHandle_ = 0x100;
};

}  // namespace zel_testing
