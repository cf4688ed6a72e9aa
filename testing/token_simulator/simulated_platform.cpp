/*
 * Routes each service interface call to the added devices, and hands out handles from Open,
 * Connect and EstablishContext from one counter starting at 0x100. Open and Connect bind a handle
 * to a device in open_, whose per-handle state gathers HID output, queues HID input reports and
 * keeps the pipe or CD-ROM answer area. The read, write, pass-through and transmit calls look the
 * handle up there and pass complete commands to that device's TendyronChip. Knob fields such as
 * busyPipeOpens or resetCardTransmits are counted down by the calls they affect, and every call
 * the tests check is appended to a record field.
 */
#include "testing/token_simulator/simulated_platform.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

#include "probes/tullon/core/hid_framing.h"
#include "probes/tullon/core/pipe_transport.h"
#include "probes/tullon/core/token_status.h"

namespace zel_testing {

using zel::tullon::DeviceClass;
using zel::tullon::OpenMode;
using zel::tullon::Status;

namespace {

// Status codes the simulated calls return: kFileNotFound for unknown paths or pipe names,
// kMoreData when the caller's buffer is shorter than the answer, kBrokenPipe when there is nothing
// to read or the list request is malformed, and kServiceStopped when smartCardServiceRunning is
// off.
constexpr Status kFileNotFound = 2;
constexpr Status kMoreData = 234;
constexpr Status kBrokenPipe = 109;
constexpr Status kServiceStopped = 0x8010001E;
// ListReaders always puts this name first, so every reader list holds one name that matches no
// simulated device.
constexpr char kOtherReader[] = "Other Vendor Reader 0";

// Device lookups by name compare byte by byte after std::tolower, and strings of different length
// never match.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// The platform gets this object once for each of the nine service interfaces it implements; the
// last initializer is passed as it stands.
SimulatedTokenPlatform::SimulatedTokenPlatform()
    : platform_{*this, *this, *this, *this, *this, *this, *this, *this, *this, {2, 6, 1}} {}

// Devices are owned through unique_ptr, so the returned reference and the pointers kept in open_
// stay valid as more devices are added, and the caller can set listings or keepAlives afterwards.
SimulatedDevice& SimulatedTokenPlatform::Add(Via via, const std::string& name, ChipConfig chip) {
  auto device = std::make_unique<SimulatedDevice>();
  device->via = via;
  device->name = name;
  device->chip = TendyronChip(std::move(chip));
  devices_.push_back(std::move(device));
  return *devices_.back();
}

// Returns the devices of one kind that this enumeration shows, in insertion order. A listings of 0
// hides the device, a positive count drops by one on each listing, and -1 is never decremented, so
// listings = 2 shows the device in two enumerations and hides it from the third on.
std::vector<SimulatedDevice*> SimulatedTokenPlatform::Listed(Via via) {
  std::vector<SimulatedDevice*> listed;
  for (auto& device : devices_) {
    if (device->via != via || device->listings == 0) continue;
    if (device->listings > 0) --device->listings;
    listed.push_back(device.get());
  }
  return listed;
}

// Unlike Listed this ignores listings, so a device no longer enumerated can still be opened.
SimulatedDevice* SimulatedTokenPlatform::Find(Via via, const std::string& name) {
  for (auto& device : devices_) {
    if (device->via == via && SameIgnoringCase(device->name, name)) return device.get();
  }
  return nullptr;
}

bool SimulatedTokenPlatform::ListPaths(DeviceClass deviceClass, bool requireClassProperty,
                                       std::vector<std::string>* paths) {
  // Records whether the class property was required, then reports HID devices for kHid and CD-ROM
  // devices for any other class; it always succeeds.
  classPropertyRequests.push_back(requireClassProperty ? "required" : "optional");
  for (SimulatedDevice* device : Listed(deviceClass == DeviceClass::kHid ? Via::kHid : Via::kCdrom)) {
    paths->push_back(device->name);
  }
  return true;
}

bool SimulatedTokenPlatform::ReadReportLengths(OsHandle, zel::tullon::HidReportLengths* lengths) {
  // Counts every attempt, including those that fail because hidCapsReadable is off; on success it
  // hands back hidLengths whatever the handle.
  ++capsReads;
  if (!hidCapsReadable) return false;
  *lengths = hidLengths;
  return true;
}

bool SimulatedTokenPlatform::SetNumInputBuffers(OsHandle, uint32_t count) {
  // Only a request for exactly 512 buffers is counted.
  inputBufferSettings += count == 512 ? 1 : 0;
  return true;
}

// An unknown handle is ignored and still reports success.
bool SimulatedTokenPlatform::FlushQueue(OsHandle handle) {
  auto it = open_.find(handle);
  if (it != open_.end()) it->second.input.clear();
  return true;
}

Status SimulatedTokenPlatform::Open(const std::string& path, OpenMode mode, OsHandle* handle) {
  SimulatedDevice* device = nullptr;
  // Exclusive opens stand for middleware device pipes and compare the path with each pipe device's
  // pipe name; overlapped opens look up HID devices by name, and any other mode looks up CD-ROM
  // drives.
  if (mode == OpenMode::kExclusive) {
    for (auto& candidate : devices_) {
      if (candidate->via == Via::kPipe && zel::tullon::MiddlewareDevicePipeName(candidate->name) == path) {
        device = candidate.get();
      }
    }
    // busyPipeOpens is spent only on a path naming a known pipe device, so busyPipeOpens = 1 makes
    // the first such open answer kPipeBusy and the second succeed.
    if (device != nullptr && busyPipeOpens > 0) {
      --busyPipeOpens;
      return zel::tullon::kPipeBusy;
    }
  } else {
    device = Find(mode == OpenMode::kOverlapped ? Via::kHid : Via::kCdrom, path);
  }
  if (device == nullptr) return kFileNotFound;
  *handle = nextHandle_++;
  open_[*handle] = OpenDevice{device, {}, {}, {}};
  events.push_back("open " + device->name);
  return zel::tullon::kOk;
}

void SimulatedTokenPlatform::Close(OsHandle handle) {
  // Closing an unknown or already closed handle does nothing and logs nothing.
  auto file = open_.find(handle);
  if (file != open_.end()) {
    events.push_back("close " + file->second.device->name);
    open_.erase(file);
  }
}

// Queues the device's keepAlives reports, each an input-length report of zeros with two bytes set,
// ahead of the answer split by FrameHidMessage into input-length reports.
void SimulatedTokenPlatform::QueueHidAnswer(OpenDevice& open, const std::vector<uint8_t>& answer) {
  std::vector<uint8_t> keepAlive(hidLengths.input, 0);
  keepAlive[4] = 1;
  keepAlive[5] = 0x60;
  for (int i = 0; i < open.device->keepAlives; ++i) open.input.push_back(keepAlive);
  for (auto& report : zel::tullon::FrameHidMessage(answer.data(), answer.size(), hidLengths.input)) {
    open.input.push_back(std::move(report));
  }
}

Status SimulatedTokenPlatform::WriteTimed(OsHandle handle, const uint8_t* data, size_t size, uint32_t) {
  auto it = open_.find(handle);
  if (it == open_.end()) return 6;  // ERROR_INVALID_HANDLE
  hidWritten.emplace_back(data, data + size);
  OpenDevice& open = it->second;
  // The token reads the framing on its own: n bytes at offset 5, bit 7 of byte 1 ends the message.
  size_t n = std::min<size_t>(data[4], size - 5);
  open.message.insert(open.message.end(), data + 5, data + 5 + n);
  // When the report marking the end arrives, the gathered bytes go to the chip as one command and
  // the buffer is cleared for the next message, so the answer is queued before any read.
  if (data[1] & 0x80) {
    QueueHidAnswer(open, open.device->chip.Answer(open.message));
    open.message.clear();
  }
  return zel::tullon::kOk;
}

Status SimulatedTokenPlatform::ReadTimed(OsHandle handle, uint8_t* buffer, size_t size, size_t* received, uint32_t) {
  auto it = open_.find(handle);
  if (it == open_.end()) return 6;
  std::deque<std::vector<uint8_t>>& input = it->second.input;
  // Nothing queued gives kWaitTimeout at once; otherwise only whole reports are copied, at most
  // hidReportsPerRead of them.
  if (input.empty()) return zel::tullon::kWaitTimeout;
  *received = 0;
  // With hidReportsPerRead = 2, 64-byte reports and a 100-byte buffer only one report fits, so
  // received is 64 and the second stays queued; if even the first report does not fit, kOk comes
  // back with received 0.
  for (size_t i = 0; i < hidReportsPerRead && !input.empty() && *received + input.front().size() <= size; ++i) {
    std::memcpy(buffer + *received, input.front().data(), input.front().size());
    *received += input.front().size();
    input.pop_front();
  }
  return zel::tullon::kOk;
}

// Only counts the call; queued input is kept.
void SimulatedTokenPlatform::CancelIo(OsHandle) { ++cancelledIo; }

Status SimulatedTokenPlatform::Write(OsHandle handle, const uint8_t* data, size_t size) {
  auto it = open_.find(handle);
  if (it == open_.end()) return 6;
  // The chip answers at once, and the answer replaces any earlier one not yet read.
  it->second.answer = it->second.device->chip.Answer(std::vector<uint8_t>(data, data + size));
  return zel::tullon::kOk;
}

// Hands out the stored answer in one read and clears it either way: a 10-byte answer into a 4-byte
// buffer gives 4 bytes and kMoreData, and the next read gets kBrokenPipe.
Status SimulatedTokenPlatform::Read(OsHandle handle, uint8_t* buffer, size_t size, size_t* received) {
  auto it = open_.find(handle);
  if (it == open_.end()) return 6;
  std::vector<uint8_t>& answer = it->second.answer;
  if (answer.empty()) return kBrokenPipe;
  *received = std::min(size, answer.size());
  std::memcpy(buffer, answer.data(), *received);
  bool whole = *received == answer.size();
  answer.clear();
  return whole ? zel::tullon::kOk : kMoreData;
}

Status SimulatedTokenPlatform::Call(const std::string& pipeName, const uint8_t* message, size_t size,
                                    uint8_t* reply, size_t capacity, size_t* received, uint32_t) {
  // Every call is counted, including calls to other pipes, which answer kFileNotFound.
  ++listCalls;
  if (pipeName != zel::tullon::MiddlewareListPipeName()) return kFileNotFound;
  if (busyListCalls > 0) {
    --busyListCalls;
    return zel::tullon::kPipeBusy;
  }
  // Only the 12-byte request, the text with its terminating zero, gets the list: each listed pipe
  // device name ends in a zero and one more zero closes the list.
  if (size != 12 || std::memcmp(message, "DeviceListA", 12) != 0) return kBrokenPipe;
  std::string list;
  for (SimulatedDevice* device : Listed(Via::kPipe)) list += device->name + '\0';
  list += '\0';
  *received = std::min(capacity, list.size());
  std::memcpy(reply, list.data(), *received);
  return *received == list.size() ? zel::tullon::kOk : kMoreData;
}

// Answers pipeInstanceFreed whatever pipe is named.
bool SimulatedTokenPlatform::WaitForInstance(const std::string&) { return pipeInstanceFreed; }

// Models the CD-ROM exchange as two requests sharing the handle's answer area: operation 0xF1
// sending data passes the command to the chip and stores the answer behind a two-byte big-endian
// length (a 2-byte answer becomes 00 02 then its bytes), and 0xF2 receiving data copies the area
// back. Every request is recorded and gets scsiStatus; any other pairing returns false.
bool SimulatedTokenPlatform::PassThrough(OsHandle handle, const zel::tullon::PassThroughRequest& request,
                                         uint8_t* status) {
  auto it = open_.find(handle);
  if (it == open_.end()) return false;
  scsiRequests.push_back({request.operation, request.dataIn, request.size});
  *status = scsiStatus;
  std::vector<uint8_t>& area = it->second.answer;
  if (request.operation == 0xF1 && !request.dataIn) {
    std::vector<uint8_t> answer = it->second.device->chip.Answer(
        std::vector<uint8_t>(request.data, request.data + request.size));
    area = {static_cast<uint8_t>(answer.size() >> 8), static_cast<uint8_t>(answer.size() & 0xFF)};
    area.insert(area.end(), answer.begin(), answer.end());
    return true;
  }
  if (request.operation == 0xF2 && request.dataIn) {
    // The copy covers the shorter of the request and the area, and the area is kept, so repeated
    // reads give the same answer.
    std::memcpy(request.data, area.data(), std::min<size_t>(request.size, area.size()));
    return true;
  }
  return false;
}

// Contexts share the handle counter with files and cards; openContexts rises here and falls in
// ReleaseContext, so a test can check that every context was released.
Status SimulatedTokenPlatform::EstablishContext(OsHandle* context) {
  if (!smartCardServiceRunning) return kServiceStopped;
  *context = nextHandle_++;
  ++openContexts;
  return zel::tullon::kOk;
}

Status SimulatedTokenPlatform::ListReaders(OsHandle, char* names, uint32_t* length) {
  std::string list = std::string(kOtherReader) + '\0';
  for (SimulatedDevice* device : Listed(Via::kReader)) list += device->name + '\0';
  list += '\0';
  // The whole multi-string, closing zero included, must fit; otherwise the insufficient-buffer
  // code comes back and length is left unchanged.
  if (list.size() > *length) return 0x80100008;  // SCARD_E_INSUFFICIENT_BUFFER
  std::memcpy(names, list.data(), list.size());
  *length = static_cast<uint32_t>(list.size());
  return zel::tullon::kOk;
}

Status SimulatedTokenPlatform::ReleaseContext(OsHandle) {
  --openContexts;
  return zel::tullon::kOk;
}

// Card handles live in open_ like file handles, so Transmit finds the device there and Disconnect
// logs the close through Close.
Status SimulatedTokenPlatform::Connect(OsHandle, const std::string& reader, OsHandle* card) {
  SimulatedDevice* device = Find(Via::kReader, reader);
  if (device == nullptr) return zel::tullon::kUnknownReader;
  *card = nextHandle_++;
  open_[*card] = OpenDevice{device, {}, {}, {}};
  events.push_back("open " + device->name);
  return zel::tullon::kOk;
}

// BeginTransaction, Reconnect and EndTransaction only log their name and change no card state.
Status SimulatedTokenPlatform::BeginTransaction(OsHandle) {
  cardCalls.push_back("begin");
  return zel::tullon::kOk;
}

Status SimulatedTokenPlatform::Transmit(OsHandle card, const uint8_t* command, size_t size, uint8_t* response,
                                        size_t* responseLength) {
  cardCalls.push_back("transmit");
  // These transmits answer kResetCard before the handle is checked, so the chip never sees or logs
  // those commands.
  if (resetCardTransmits > 0) {
    --resetCardTransmits;
    return zel::tullon::kResetCard;
  }
  auto it = open_.find(card);
  if (it == open_.end()) return zel::tullon::kInvalidHandle;
  std::vector<uint8_t> answer = it->second.device->chip.Answer(std::vector<uint8_t>(command, command + size));
  // A too-long answer returns the insufficient-buffer code, but the chip has already handled and
  // logged the command.
  if (answer.size() > *responseLength) return 0x80100008;
  std::memcpy(response, answer.data(), answer.size());
  *responseLength = answer.size();
  return zel::tullon::kOk;
}

Status SimulatedTokenPlatform::Reconnect(OsHandle) {
  cardCalls.push_back("reconnect");
  return zel::tullon::kOk;
}

Status SimulatedTokenPlatform::EndTransaction(OsHandle) {
  cardCalls.push_back("end");
  return zel::tullon::kOk;
}

Status SimulatedTokenPlatform::Disconnect(OsHandle card) {
  cardCalls.push_back("disconnect");
  Close(card);
  return zel::tullon::kOk;
}

namespace {

// Records its waits and releases in the platform's event list.
class SimulatedMutex : public zel::tullon::DeviceMutex {
 public:
  // openLocks rises on construction and falls on destruction, so a test can see whether every
  // mutex object was destroyed.
  SimulatedMutex(SimulatedTokenPlatform& world, std::string name) : world_(world), name_(std::move(name)) {
    ++world_.openLocks;
  }
  ~SimulatedMutex() override { --world_.openLocks; }

  // Every wait's time limit is logged; a name in busyLocks fails at once, and success logs "lock"
  // with the name.
  bool Acquire(uint32_t timeoutMs) override {
    world_.lockWaits.push_back(timeoutMs);
    if (world_.busyLocks.count(name_) != 0) return false;
    world_.events.push_back("lock " + name_);
    return true;
  }
  // Logs "unlock" whether or not Acquire succeeded.
  void Release() override { world_.events.push_back("unlock " + name_); }

 private:
  SimulatedTokenPlatform& world_;
  std::string name_;
};

}  // namespace

// Each call makes a new object; two objects of the same name do not exclude each other, only
// busyLocks makes Acquire fail.
std::unique_ptr<zel::tullon::DeviceMutex> SimulatedTokenPlatform::OpenOrCreate(const std::string& name) {
  return std::make_unique<SimulatedMutex>(*this, name);
}

}  // namespace zel_testing
