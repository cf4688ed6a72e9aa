/*
 * Implements the token platform interfaces with Win32 calls, turning each result into a Status
 * from GetLastError or the SCard code and passing OsHandle values through AsHandle and AsOsHandle.
 * Timed reads and writes share RunOverlapped, which drives one heap OverlappedRequest per call.
 * Win32HidLibrary binds hid.dll on first use, and all three of its HID methods go through that
 * binding. Mutexes are opened by name and created with a descriptor that lets any user, and where
 * needed low-integrity processes, share them.
 */
#include "probes/tullon/platform_win32.h"

#include <windows.h>
#include <hidsdi.h>  // before hidpi.h: it declares the usage types
#include <hidpi.h>
#include <ntddscsi.h>
#include <sddl.h>
#include <setupapi.h>
#include <shlobj.h>
#include <winscard.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <utility>

#include "common/win/text.h"
#include "probes/common/device_interface_classes_win32.h"
#include "probes/common/device_interface_walk_win32.h"
#include "probes/tullon/core/device_filters.h"

namespace zel::tullon {

namespace {

static_assert(IOCTL_SCSI_PASS_THROUGH_DIRECT == 0x4D014, "the pass-through control code");
static_assert(sizeof(SCSI_PASS_THROUGH_DIRECT) == 44, "the 32-bit request layout");

constexpr size_t kClassPropertyRoom = 1024;
// 48 is the 44-byte request rounded up to a multiple of 8, and 48 + 24 = 72 bytes stays inside the
// 80-byte buffer.
constexpr size_t kPassThroughSenseOffset = 48;
constexpr UCHAR kPassThroughSenseLength = 24;
constexpr ULONG kPassThroughTimeoutSeconds = 300;
// GENERIC_EXECUTE maps to the synchronize right WaitForSingleObject needs, and MUTEX_MODIFY_STATE
// is what ReleaseMutex needs; no more access is asked for.
constexpr DWORD kMutexAccess = GENERIC_EXECUTE | MUTEX_MODIFY_STATE;
constexpr size_t kMutexNameRoom = 260;
// Counted in bytes: 256 bytes is 128 wide characters.
constexpr DWORD kAllocateCdromsRoom = 256;
constexpr wchar_t kWinlogonKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
constexpr wchar_t kAllocateCdromsValue[] = L"allocatecdroms";
// A mandatory-label ACE setting the integrity level to low, so the no-write-up policy does not
// stop low-integrity processes.
constexpr wchar_t kLowIntegrityLabel[] = L"S:(ML;;NW;;;LW)";

HANDLE AsHandle(OsHandle handle) { return reinterpret_cast<HANDLE>(handle); }

OsHandle AsOsHandle(HANDLE handle) { return reinterpret_cast<OsHandle>(handle); }

// How long a cancelled request is given to end before it is given up.
constexpr DWORD kCancelGraceMs = 8000;

// The OVERLAPPED, its event and the data of one request live on the heap:
// a request that does not end even once cancelled keeps them for good, so
// that a late completion never writes into memory that has gone.
struct OverlappedRequest {
  // If CreateEventW fails, event is null and RunOverlapped returns the error before anything
  // starts.
  explicit OverlappedRequest(size_t size) : event(CreateEventW(nullptr, FALSE, FALSE, nullptr)), data(size) {
    overlapped.hEvent = event.Get();
  }
  OVERLAPPED overlapped = {};
  zel::UniqueHandle event;
  std::vector<uint8_t> data;
};

// Runs one request started by `start`, waited for at most timeoutMs. A
// request that does not finish in time is cancelled, and its end awaited
// for a bounded time before its memory may go.
template <typename Start>
Status RunOverlapped(HANDLE file, uint32_t timeoutMs, std::unique_ptr<OverlappedRequest>& request, size_t* transferred,
                     Start start) {
  if (!request->event) return GetLastError();
  DWORD done = 0;
  // A true result means the request finished at once, and its result is read below without
  // waiting.
  if (!start(request.get())) {
    DWORD error = GetLastError();
    if (error != ERROR_IO_PENDING) {
      ::CancelIo(file);
      return error;
    }
    if (WaitForSingleObject(request->event.Get(), timeoutMs) == WAIT_TIMEOUT) {
      ::CancelIo(file);
      // If the event still does not fire 8 s after the cancel, release() drops ownership without
      // deleting, leaving the caller's pointer null; callers must not use it after WAIT_TIMEOUT.
      if (WaitForSingleObject(request->event.Get(), kCancelGraceMs) == WAIT_TIMEOUT) {
        static_cast<void>(request.release());
      }
      return WAIT_TIMEOUT;
    }
  }
  // FALSE means no wait: the event has fired or the request finished synchronously.
  if (!GetOverlappedResult(file, &request->overlapped, &done, FALSE)) return GetLastError();
  if (transferred != nullptr) *transferred = done;
  return ERROR_SUCCESS;
}

}  // namespace

OsVersionFacts ReadOsVersionFacts() {
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExW(&info)) return OsVersionFacts();
  return OsVersionFacts{info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion};
}

bool Win32DeviceInterfaces::ListPaths(DeviceClass deviceClass, bool requireClassProperty,
                                      std::vector<std::string>* paths) {
  // Any class other than kHid walks the CD-ROM interface class.
  const GUID& interfaceClass = deviceClass == DeviceClass::kHid ? probes::kHidInterfaceClass
                                                                : probes::kCdromInterfaceClass;
  probes::DeviceInterfaceWalk walk(interfaceClass, probes::WalkEnd::kAtAnyFailure);
  if (!walk.Started()) return false;
  // Once the walk has started, true is returned however Next ends, with the paths read so far
  // kept.
  while (walk.Next()) {
    std::optional<std::string> path = walk.ReadPath();
    if (!path) continue;
    if (requireClassProperty) {
      // The class text is discarded; only whether SPDRP_CLASS can be read decides if the path is
      // kept.
      char className[kClassPropertyRoom] = {};
      if (!walk.ReadProperty(SPDRP_CLASS, reinterpret_cast<BYTE*>(className), sizeof className)) continue;
    }
    paths->push_back(std::move(*path));
  }
  return true;
}

struct Win32HidLibrary::EntryPoints {
  BOOLEAN(__stdcall* getPreparsedData)(HANDLE, PHIDP_PREPARSED_DATA*) = nullptr;
  BOOLEAN(__stdcall* freePreparsedData)(PHIDP_PREPARSED_DATA) = nullptr;
  BOOLEAN(__stdcall* setNumInputBuffers)(HANDLE, ULONG) = nullptr;
  BOOLEAN(__stdcall* flushQueue)(HANDLE) = nullptr;
  NTSTATUS(__stdcall* getCaps)(PHIDP_PREPARSED_DATA, PHIDP_CAPS) = nullptr;
};

namespace {

template <typename F>
bool BindEntry(HMODULE module, const char* name, F* slot) {
  *slot = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return *slot != nullptr;
}

}  // namespace

Win32HidLibrary::Win32HidLibrary() : entries_(std::make_unique<EntryPoints>()) {}

Win32HidLibrary::~Win32HidLibrary() = default;

const Win32HidLibrary::EntryPoints* Win32HidLibrary::Bind() {
  // Loading and binding happen once per object; a failure is remembered, and later calls get null
  // without trying again.
  if (!attempted_) {
    attempted_ = true;
    module_ = LoadLibraryW(L"hid.dll");
    EntryPoints& e = *entries_;
    // The && chain stops at the first missing export, so bound_ is true only when the module
    // loaded and all five entry points were found.
    bound_ = module_ != nullptr && BindEntry(module_, "HidD_GetPreparsedData", &e.getPreparsedData) &&
             BindEntry(module_, "HidD_FreePreparsedData", &e.freePreparsedData) &&
             BindEntry(module_, "HidD_SetNumInputBuffers", &e.setNumInputBuffers) &&
             BindEntry(module_, "HidD_FlushQueue", &e.flushQueue) &&
             BindEntry(module_, "HidP_GetCaps", &e.getCaps);
  }
  return bound_ ? entries_.get() : nullptr;
}

bool Win32HidLibrary::ReadReportLengths(OsHandle device, HidReportLengths* lengths) {
  const EntryPoints* hid = Bind();
  PHIDP_PREPARSED_DATA preparsed = nullptr;
  if (hid == nullptr || !hid->getPreparsedData(AsHandle(device), &preparsed)) return false;
  HIDP_CAPS caps = {};
  bool read = hid->getCaps(preparsed, &caps) == HIDP_STATUS_SUCCESS;
  // Freed before the caps result is checked, so the preparsed data is released on both paths.
  hid->freePreparsedData(preparsed);
  if (!read) return false;
  *lengths = HidReportLengths{caps.InputReportByteLength, caps.OutputReportByteLength, caps.FeatureReportByteLength};
  return true;
}

bool Win32HidLibrary::SetNumInputBuffers(OsHandle device, uint32_t count) {
  const EntryPoints* hid = Bind();
  return hid != nullptr && hid->setNumInputBuffers(AsHandle(device), count);
}

bool Win32HidLibrary::FlushQueue(OsHandle device) {
  const EntryPoints* hid = Bind();
  return hid != nullptr && hid->flushQueue(AsHandle(device));
}

Status Win32FileIo::Open(const std::string& path, OpenMode mode, OsHandle* handle) {
  // kExclusive denies sharing to other openers, and only kOverlapped opens the handle for
  // overlapped I/O, which the timed calls use.
  DWORD share = mode == OpenMode::kExclusive ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
  DWORD flags = mode == OpenMode::kOverlapped ? FILE_FLAG_OVERLAPPED : 0;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  *handle = AsOsHandle(file);
  return ERROR_SUCCESS;
}

void Win32FileIo::Close(OsHandle handle) { zel::UniqueHandle closing(AsHandle(handle)); }

Status Win32FileIo::WriteTimed(OsHandle handle, const uint8_t* data, size_t size, uint32_t timeoutMs) {
  HANDLE file = AsHandle(handle);
  // The data is copied into the request's own buffer, so the caller's memory may go even if the
  // write outlives this call.
  auto request = std::make_unique<OverlappedRequest>(size);
  std::copy(data, data + size, request->data.begin());
  return RunOverlapped(file, timeoutMs, request, nullptr, [&](OverlappedRequest* r) {
    return WriteFile(file, r->data.data(), static_cast<DWORD>(size), nullptr, &r->overlapped) != FALSE;
  });
}

Status Win32FileIo::ReadTimed(OsHandle handle, uint8_t* buffer, size_t size, size_t* received, uint32_t timeoutMs) {
  HANDLE file = AsHandle(handle);
  *received = 0;
  auto request = std::make_unique<OverlappedRequest>(size);
  Status status = RunOverlapped(file, timeoutMs, request, received, [&](OverlappedRequest* r) {
    return ReadFile(file, r->data.data(), static_cast<DWORD>(size), nullptr, &r->overlapped) != FALSE;
  });
  // Copied only on success, since after a timeout the request may have been released; *received
  // never exceeds size.
  if (status == ERROR_SUCCESS) std::copy(request->data.begin(), request->data.begin() + *received, buffer);
  return status;
}

void Win32FileIo::CancelIo(OsHandle handle) { ::CancelIo(AsHandle(handle)); }

Status Win32FileIo::Write(OsHandle handle, const uint8_t* data, size_t size) {
  DWORD written = 0;
  if (!WriteFile(AsHandle(handle), data, static_cast<DWORD>(size), &written, nullptr)) return GetLastError();
  return ERROR_SUCCESS;
}

Status Win32FileIo::Read(OsHandle handle, uint8_t* buffer, size_t size, size_t* received) {
  DWORD read = 0;
  if (!ReadFile(AsHandle(handle), buffer, static_cast<DWORD>(size), &read, nullptr)) return GetLastError();
  *received = read;
  return ERROR_SUCCESS;
}

Status Win32NamedPipes::Call(const std::string& pipeName, const uint8_t* message, size_t size, uint8_t* reply,
                             size_t capacity, size_t* received, uint32_t timeoutMs) {
  DWORD read = 0;
  // CallNamedPipeA connects, writes the message, reads one reply of at most capacity bytes and
  // closes; timeoutMs bounds the wait for a free pipe instance.
  if (!CallNamedPipeA(pipeName.c_str(), const_cast<uint8_t*>(message), static_cast<DWORD>(size), reply,
                      static_cast<DWORD>(capacity), &read, timeoutMs)) {
    return GetLastError();
  }
  *received = read;
  return ERROR_SUCCESS;
}

bool Win32NamedPipes::WaitForInstance(const std::string& pipeName) {
  // Waits for the default time set by the pipe's server; false on timeout or when no such pipe
  // exists.
  return WaitNamedPipeA(pipeName.c_str(), NMPWAIT_USE_DEFAULT_WAIT) != FALSE;
}

void FillPassThroughRequest(const PassThroughRequest& request, uint8_t* buffer) {
  // Zeroing clears the sense area and every CDB byte after the operation code, giving a 6-byte CDB
  // whose only set byte is Cdb[0].
  std::memset(buffer, 0, kPassThroughBufferSize);
  auto* scsi = reinterpret_cast<SCSI_PASS_THROUGH_DIRECT*>(buffer);
  scsi->Length = sizeof(SCSI_PASS_THROUGH_DIRECT);
  scsi->PathId = 0;
  scsi->TargetId = 1;
  scsi->Lun = 0;
  scsi->CdbLength = 6;
  scsi->SenseInfoLength = kPassThroughSenseLength;
  scsi->DataIn = request.dataIn ? 1 : 0;
  scsi->DataTransferLength = request.size;
  scsi->TimeOutValue = kPassThroughTimeoutSeconds;
  // With the direct variant the device reads or writes request.data itself, so it must hold
  // request.size bytes until DeviceIoControl returns.
  scsi->DataBuffer = request.data;
  scsi->SenseInfoOffset = kPassThroughSenseOffset;
  scsi->Cdb[0] = request.operation;
}

bool Win32ScsiPort::PassThrough(OsHandle device, const PassThroughRequest& request, uint8_t* scsiStatus) {
  // The buffer is read as SCSI_PASS_THROUGH_DIRECT, which contains a pointer, hence the 8-byte
  // alignment.
  alignas(8) uint8_t buffer[kPassThroughBufferSize];
  FillPassThroughRequest(request, buffer);
  DWORD returned = 0;
  if (!DeviceIoControl(AsHandle(device), IOCTL_SCSI_PASS_THROUGH_DIRECT, buffer, sizeof buffer, buffer, sizeof buffer,
                       &returned, nullptr)) {
    return false;
  }
  *scsiStatus = reinterpret_cast<SCSI_PASS_THROUGH_DIRECT*>(buffer)->ScsiStatus;
  return true;
}

Status Win32SmartCards::EstablishContext(OsHandle* context) {
  SCARDCONTEXT established = 0;
  LONG status = SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &established);
  // *context is written only on success.
  if (status == SCARD_S_SUCCESS) *context = established;
  return static_cast<Status>(status);
}

Status Win32SmartCards::ListReaders(OsHandle context, char* names, uint32_t* length) {
  // *length holds the room on entry and whatever SCardListReadersA reports on return, success or
  // not; a null group list asks for all readers.
  DWORD room = *length;
  LONG status = SCardListReadersA(context, nullptr, names, &room);
  *length = room;
  return static_cast<Status>(status);
}

Status Win32SmartCards::ReleaseContext(OsHandle context) { return static_cast<Status>(SCardReleaseContext(context)); }

Status Win32SmartCards::Connect(OsHandle context, const std::string& reader, OsHandle* card) {
  SCARDHANDLE connected = 0;
  DWORD protocol = 0;  // required by the API; not used
  // Shared access with T=1 only, matching the T=1 protocol block that Transmit sends and the T=1
  // protocol Reconnect asks for.
  LONG status = SCardConnectA(context, reader.c_str(), SCARD_SHARE_SHARED, SCARD_PROTOCOL_T1, &connected, &protocol);
  if (status == SCARD_S_SUCCESS) *card = connected;
  return static_cast<Status>(status);
}

Status Win32SmartCards::BeginTransaction(OsHandle card) { return static_cast<Status>(SCardBeginTransaction(card)); }

Status Win32SmartCards::Transmit(OsHandle card, const uint8_t* command, size_t size, uint8_t* response,
                                 size_t* responseLength) {
  DWORD length = static_cast<DWORD>(*responseLength);
  LONG status = SCardTransmit(card, SCARD_PCI_T1, command, static_cast<DWORD>(size), nullptr, response, &length);
  *responseLength = length;
  return static_cast<Status>(status);
}

Status Win32SmartCards::Reconnect(OsHandle card) {
  DWORD protocol = 0;
  return static_cast<Status>(SCardReconnect(card, SCARD_SHARE_SHARED, SCARD_PROTOCOL_T1, SCARD_LEAVE_CARD, &protocol));
}

Status Win32SmartCards::EndTransaction(OsHandle card) {
  return static_cast<Status>(SCardEndTransaction(card, SCARD_LEAVE_CARD));
}

Status Win32SmartCards::Disconnect(OsHandle card) { return static_cast<Status>(SCardDisconnect(card, SCARD_LEAVE_CARD)); }

// The scope operator calls the shell function instead of this method.
bool Win32UserFacts::IsUserAnAdmin() { return ::IsUserAnAdmin() != FALSE; }

std::optional<std::string> Win32UserFacts::AllocateCdroms() {
  zel::UniqueRegKey key;
  // A missing key, an unreadable value or one that is not REG_SZ gives nullopt, which
  // ChooseSecondSlot counts as "0".
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kWinlogonKey, 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  wchar_t value[kAllocateCdromsRoom / sizeof(wchar_t) + 1] = {};
  DWORD type = 0;
  // Passing 256 bytes, one character less than the buffer, keeps the last zeroed character as a
  // terminator.
  DWORD size = kAllocateCdromsRoom;
  if (RegQueryValueExW(key.Get(), kAllocateCdromsValue, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ) {
    return std::nullopt;
  }
  // The length stops at the bytes read and at the first NUL, so the text is the same whether the
  // stored value has a terminator or not.
  return zel::FromWide(std::wstring(value, wcsnlen(value, size / sizeof(wchar_t))));
}

bool Win32DeviceMutex::Acquire(uint32_t timeoutMs) {
  DWORD waited = WaitForSingleObject(mutex_.Get(), timeoutMs);
  // WAIT_ABANDONED also hands over ownership: the last owner ended without releasing.
  return waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

void Win32DeviceMutex::Release() { ReleaseMutex(mutex_.Get()); }

std::unique_ptr<DeviceMutex> Win32DeviceLocks::OpenOrCreate(const std::string& name) {
  std::wstring wide = zel::ToWide(name);
  // Cut to 259 characters so the name and its terminator fit in 260.
  if (wide.size() >= kMutexNameRoom) wide.resize(kMutexNameRoom - 1);
  zel::UniqueHandle mutex(OpenMutexW(kMutexAccess, FALSE, wide.c_str()));
  // When opening fails the mutex is created; CreateMutexW on a name that already exists opens that
  // mutex.
  if (!mutex) mutex = Create(wide.c_str());
  if (!mutex) return nullptr;
  return std::make_unique<Win32DeviceMutex>(std::move(mutex));
}

zel::UniqueHandle Win32DeviceLocks::Create(const wchar_t* name) {
  // Every user, and low-integrity processes such as a protected-mode
  // browser, must be able to use the mutex whoever creates it first.
  SECURITY_DESCRIPTOR descriptor;
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  // A present but null DACL grants every access to everyone.
  SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE);
  zel::UniqueLocalMemory label;
  // If converting the label or reading its SACL fails, the mutex is created with the null DACL
  // alone.
  if (MutexNeedsLowIntegrityLabel(version_)) {
    PSECURITY_DESCRIPTOR converted = nullptr;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(kLowIntegrityLabel, SDDL_REVISION_1, &converted,
                                                             nullptr)) {
      // label keeps the converted descriptor alive until Create returns, because the SACL set
      // below points into it.
      label.Reset(converted);
      PACL sacl = nullptr;
      BOOL present = FALSE;
      BOOL defaulted = FALSE;
      if (GetSecurityDescriptorSacl(converted, &present, &sacl, &defaulted)) {
        SetSecurityDescriptorSacl(&descriptor, TRUE, sacl, FALSE);
      }
    }
  }
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, &descriptor, FALSE};
  return zel::UniqueHandle(CreateMutexW(&attributes, FALSE, name));
}

void Win32Clock::Sleep(uint32_t milliseconds) { ::Sleep(milliseconds); }

}  // namespace zel::tullon
