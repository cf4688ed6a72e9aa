/*
 * Watches directories for changes by issuing overlapped ReadDirectoryChangesW reads. Their
 * completions arrive on one I/O completion port, serviced by a single worker thread that starts
 * with the first watch. Each watch is a CDirWatchInfo whose pointer is the completion key. Callers
 * request a start or stop by setting its state under stateLock, posting a packet, and waiting on
 * its acknowledgement event; the worker acts on whatever state it finds when a packet arrives.
 * Parsed changes pass through a CDelayedDirectoryChangeHandler, so receivers run on the hidden
 * window's thread. A packet with a zero key ends the worker.
 */
#include "controls/certstore/directory_watcher_win32.h"

#include <mbstring.h>

#include <algorithm>
#include <new>

#include "common/win/text.h"
#include "controls/certstore/delayed_notification_win32.h"

namespace zel::certstore {
namespace {

// File and directory-name changes are not in the filter; only file names, attributes, sizes,
// write, access and creation times, and security are.
constexpr DWORD kChangeFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_ATTRIBUTES |
                                FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE |
                                FILE_NOTIFY_CHANGE_LAST_ACCESS | FILE_NOTIFY_CHANGE_CREATION |
                                FILE_NOTIFY_CHANGE_SECURITY;
// Size of each record's read buffer. A burst larger than this completes with 0 bytes, which
// OnBatch treats as lost changes.
constexpr DWORD kChangeBufferBytes = 4096;

// The state of each record, read by the worker to decide what a dequeued packet means.
// kStartRequested and kStopRequested are set by callers; kRunning and kStopped are set by the
// worker.
enum WatchState : DWORD { kCreated = 0, kStartRequested = 1, kStopRequested = 2, kStopped = 3, kRunning = 5 };

bool SameDirectory(const std::string& a, const std::string& b) {
  // An empty path never matches. The comparison is case-insensitive on multibyte strings, so
  // "C:\Data" matches "c:\data", but "C:\Data\" does not match "C:\Data".
  if (a.empty() || b.empty()) return false;
  return _mbsicmp(reinterpret_cast<const unsigned char*>(a.c_str()),
                  reinterpret_cast<const unsigned char*>(b.c_str())) == 0;
}

// Reading changes of folders the user may only traverse needs these; a
// failure leaves the open to succeed or fail on its own.
void EnableWatchPrivileges() {
  static LONG done = 0;
  // Only the first call in the process makes the attempt, whether or not it succeeds.
  if (InterlockedExchange(&done, 1)) return;
  for (const char* name : {"SeBackupPrivilege", "SeRestorePrivilege", "SeChangeNotifyPrivilege"}) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token)) continue;
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid)) {
      AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    }
    CloseHandle(token);
  }
}

std::string ToAnsi(const std::u16string& name) {
  // Copies each UTF-16 unit into a wstring, then converts the result to the ANSI code page.
  return FromWide(std::wstring(name.begin(), name.end()), CP_ACP);
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  // "C:\" plus "a.txt" gives "C:\a.txt"; "C:\dir" plus "a.txt" gives "C:\dir\a.txt".
  if (!directory.empty() && directory.back() == '\\') return directory + name;
  return directory + "\\" + name;
}

class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CRITICAL_SECTION& section) : section_(section) { EnterCriticalSection(&section_); }
  ~CriticalSectionLock() { LeaveCriticalSection(&section_); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  CRITICAL_SECTION& section_;
};

}  // namespace

// ---- receiver base ----

CDirectoryChangeHandler::CDirectoryChangeHandler() { InitializeCriticalSection(&lock_); }
CDirectoryChangeHandler::~CDirectoryChangeHandler() { DeleteCriticalSection(&lock_); }

void CDirectoryChangeHandler::FileAdded(const std::string&, const std::string&) {}
void CDirectoryChangeHandler::FileAdded(const std::string&) {}
void CDirectoryChangeHandler::FileRemoved(const std::string&, const std::string&) {}
void CDirectoryChangeHandler::FileRemoved(const std::string&) {}
void CDirectoryChangeHandler::FileMoved(const std::string&, const std::string&) {}
void CDirectoryChangeHandler::FileChanged(const std::string&) {}
void CDirectoryChangeHandler::WatchFailed(DWORD, const std::string&) {}
void CDirectoryChangeHandler::WatchBegun(DWORD, const std::string&) {}
void CDirectoryChangeHandler::WatchEnded(const std::string&) {}
bool CDirectoryChangeHandler::AcceptNotification(DWORD, const std::string&, const std::string&) { return true; }

void CDirectoryChangeHandler::AddRef() { InterlockedIncrement(&refs_); }
void CDirectoryChangeHandler::Release() {
  // The object deletes itself when the last reference goes, so it must have been allocated with
  // new.
  if (InterlockedDecrement(&refs_) == 0) delete this;
}

void CDirectoryChangeHandler::SetDirectory(const std::string& directory) {
  CriticalSectionLock lock(lock_);
  directory_ = directory;
}

std::string CDirectoryChangeHandler::Directory() const {
  CriticalSectionLock lock(lock_);
  return directory_;
}

void CDirectoryChangeHandler::Attach(CDirectoryChangeWatcher* watcher) {
  CriticalSectionLock lock(lock_);
  watcher_ = watcher;
  // One receiver may serve several watches. watcher_ stays set until Detach has balanced every
  // Attach, and a Detach at zero is ignored.
  ++watchCount_;
}

void CDirectoryChangeHandler::Detach() {
  CriticalSectionLock lock(lock_);
  if (watchCount_ > 0 && --watchCount_ == 0) watcher_ = nullptr;
}

// ---- watch record ----

struct CDirectoryChangeWatcher::CDirWatchInfo {
  // The wrapper takes its own reference on the handler, and the destructor releases the wrapper.
  // The acknowledgement event is manual-reset and starts unsignaled, which is why each waiter
  // resets it before and after waiting.
  CDirWatchInfo(HANDLE handle, const std::string& path, CDirectoryChangeHandler* handler)
      : wrapper(new CDelayedDirectoryChangeHandler(handler)),
        receiver(handler),
        directoryHandle(handle),
        directory(path),
        acknowledgement(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    InitializeCriticalSection(&stateLock);
  }
  ~CDirWatchInfo() {
    // Closing the handle here also covers records that are deleted without going through a stop.
    CloseDirectory();
    wrapper->Release();
    if (acknowledgement) CloseHandle(acknowledgement);
    DeleteCriticalSection(&stateLock);
  }
  CDirWatchInfo(const CDirWatchInfo&) = delete;
  CDirWatchInfo& operator=(const CDirWatchInfo&) = delete;

  void CloseDirectory() {
    if (directoryHandle != INVALID_HANDLE_VALUE) CloseHandle(directoryHandle);
    directoryHandle = INVALID_HANDLE_VALUE;
  }
  DWORD State() {
    CriticalSectionLock lock(stateLock);
    return state;
  }
  void SetState(DWORD value) {
    CriticalSectionLock lock(stateLock);
    state = value;
  }

  CDelayedDirectoryChangeHandler* wrapper;
  CDirectoryChangeHandler* receiver;
  HANDLE directoryHandle;
  // These two fields are passed to every read, the first and each re-arm alike.
  DWORD changeFilter = kChangeFilter;
  BOOL watchSubtree = FALSE;
  std::string directory;
  // Receives the platform's raw change records; it is reused for every read on this directory.
  alignas(8) BYTE buffer[kChangeBufferBytes] = {};
  DWORD bytesReturned = 0;
  OVERLAPPED overlapped = {};
  // Written by the worker and read back by RequestStart once the acknowledgement is set.
  DWORD lastError = 0;
  CRITICAL_SECTION stateLock;
  HANDLE acknowledgement;
  DWORD state = kCreated;
  ChangeBatchParser parser;
};

// ---- watcher ----

CDirectoryChangeWatcher::CDirectoryChangeWatcher() { InitializeCriticalSection(&arrayLock_); }

CDirectoryChangeWatcher::~CDirectoryChangeWatcher() {
  EndAllWatches();
  DeleteCriticalSection(&arrayLock_);
}

BOOL CDirectoryChangeWatcher::ReadChanges(HANDLE directory, void* buffer, DWORD length, BOOL subtree, DWORD filter,
                                          OVERLAPPED* overlapped) {
  return ReadDirectoryChangesW(directory, buffer, length, subtree, filter, nullptr, overlapped, nullptr);
}

DWORD CDirectoryChangeWatcher::BeginWatch(const std::string& directory, CDirectoryChangeHandler* receiver) {
  // A missing path or receiver is rejected before anything is opened, and the error is returned as
  // well as set as the last error.
  if (directory.empty() || !receiver) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR_INVALID_PARAMETER;
  }
  const DWORD attributes = GetFileAttributesA(directory.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return ERROR_BAD_PATHNAME;
  // Watching a directory that is already watched replaces the old watch, even when the receiver is
  // different.
  if (IsWatched(directory)) EndWatch(directory);
  EnableWatchPrivileges();

  // FILE_FLAG_BACKUP_SEMANTICS is needed to open a directory at all, and FILE_FLAG_OVERLAPPED lets
  // its reads complete through the port.
  HANDLE handle = CreateFileA(directory.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  CDirWatchInfo* info = new (std::nothrow) CDirWatchInfo(handle, directory, receiver);
  if (!info) {
    CloseHandle(handle);
    return ERROR_OUTOFMEMORY;
  }
  // On the first watch port_ is null, so this creates the port. Later calls add the handle to the
  // existing port and return that same port. The key is the record's address.
  HANDLE port = CreateIoCompletionPort(handle, port_, reinterpret_cast<ULONG_PTR>(info), 0);
  if (!port) {
    const DWORD error = GetLastError();
    delete info;
    return error;
  }
  port_ = port;
  DWORD error = StartWorkerIfNeeded();
  // The worker must be running before RequestStart waits, because only the worker acknowledges.
  if (error == ERROR_SUCCESS) error = RequestStart(info);
  if (error != ERROR_SUCCESS) {
    delete info;
    return error;
  }
  // The receiver is attached and the record listed only once the first read is armed. Every
  // failure above frees the record without touching the receiver.
  receiver->Attach(this);
  CriticalSectionLock lock(arrayLock_);
  // Slots emptied by TakeRecord or RemoveFromArray are reused before the array grows.
  auto freeSlot = std::find(records_.begin(), records_.end(), nullptr);
  if (freeSlot != records_.end()) {
    *freeSlot = info;
  } else {
    records_.push_back(info);
  }
  return ERROR_SUCCESS;
}

DWORD CDirectoryChangeWatcher::StartWorkerIfNeeded() {
  if (worker_) return ERROR_SUCCESS;
  worker_ = CreateThread(nullptr, 0, WatchWorker_Thread, this, 0, &workerId_);
  if (worker_) return ERROR_SUCCESS;
  const DWORD error = GetLastError();
  // Falls back to a fixed error if CreateThread fails without setting a last error, so failure is
  // never reported as ERROR_SUCCESS.
  return error != ERROR_SUCCESS ? error : ERROR_MAX_THRDS_REACHED;
}

DWORD CDirectoryChangeWatcher::RequestStart(CDirWatchInfo* info) {
  {
    // The state and the packet are set under stateLock, so the worker's State() call sees
    // kStartRequested for this packet.
    CriticalSectionLock lock(info->stateLock);
    ResetEvent(info->acknowledgement);
    info->state = kStartRequested;
    if (!PostQueuedCompletionStatus(port_, sizeof(DWORD), reinterpret_cast<ULONG_PTR>(info), &info->overlapped)) {
      return GetLastError();
    }
  }
  // Waits in 10-second slices with no overall limit, until OnStartRequested or the worker's catch
  // sets the event.
  while (WaitForSingleObject(info->acknowledgement, 10000) == WAIT_TIMEOUT) {
  }
  ResetEvent(info->acknowledgement);
  return info->lastError;
}

bool CDirectoryChangeWatcher::EndWatch(const std::string& directory) {
  CDirWatchInfo* info = TakeRecord(directory);
  if (!info) return false;
  StopAndFree(info);
  return true;
}

bool CDirectoryChangeWatcher::IsWatched(const std::string& directory) const {
  CriticalSectionLock lock(arrayLock_);
  return std::any_of(records_.begin(), records_.end(),
                     [&](CDirWatchInfo* info) { return info && SameDirectory(info->directory, directory); });
}

bool CDirectoryChangeWatcher::EndWatchesOf(CDirectoryChangeHandler* receiver) {
  if (!receiver) return false;
  const std::vector<CDirWatchInfo*> taken = TakeRecordsOf(receiver);
  for (CDirWatchInfo* info : taken) StopAndFree(info);
  return !taken.empty();
}

void CDirectoryChangeWatcher::EndAllWatches() {
  // With no worker, no watch was ever started, so there is nothing to stop.
  if (!worker_) return;
  for (CDirWatchInfo* info : TakeRecordsOf(nullptr)) StopAndFree(info);
  // The zero completion key is the worker's signal to leave its loop. Joining the worker before
  // closing the port keeps it from dequeuing from a closed handle, and the reset fields let a
  // later BeginWatch start again.
  PostQueuedCompletionStatus(port_, 0, 0, nullptr);
  WaitForSingleObject(worker_, INFINITE);
  CloseHandle(worker_);
  CloseHandle(port_);
  worker_ = nullptr;
  workerId_ = 0;
  port_ = nullptr;
}

// Records leave the array before they are stopped, so the worker, which
// frees a record only while it is still listed, never frees one that a
// stop is waiting for.
CDirectoryChangeWatcher::CDirWatchInfo* CDirectoryChangeWatcher::TakeRecord(const std::string& directory) {
  CriticalSectionLock lock(arrayLock_);
  for (CDirWatchInfo*& slot : records_) {
    if (slot && SameDirectory(slot->directory, directory)) {
      CDirWatchInfo* info = slot;
      slot = nullptr;
      return info;
    }
  }
  return nullptr;
}

// A null receiver takes every record.
std::vector<CDirectoryChangeWatcher::CDirWatchInfo*> CDirectoryChangeWatcher::TakeRecordsOf(
    CDirectoryChangeHandler* receiver) {
  CriticalSectionLock lock(arrayLock_);
  std::vector<CDirWatchInfo*> taken;
  for (CDirWatchInfo*& slot : records_) {
    if (slot && (!receiver || slot->receiver == receiver)) {
      taken.push_back(slot);
      slot = nullptr;
    }
  }
  // Taking every record also drops the emptied slots.
  if (!receiver) records_.clear();
  return taken;
}

bool CDirectoryChangeWatcher::RemoveFromArray(CDirWatchInfo* info) {
  CriticalSectionLock lock(arrayLock_);
  auto slot = std::find(records_.begin(), records_.end(), info);
  // Returns false when a stop has already taken the record, which tells RearmFailed not to free
  // it.
  if (slot == records_.end()) return false;
  *slot = nullptr;
  return true;
}

// The worker delivers WatchEnded through the window and waits for it, so
// this waits pumping messages: it normally runs on the window's thread.
void CDirectoryChangeWatcher::StopAndFree(CDirWatchInfo* info) {
  BOOL posted;
  {
    CriticalSectionLock lock(info->stateLock);
    ResetEvent(info->acknowledgement);
    info->state = kStopRequested;
    posted = PostQueuedCompletionStatus(port_, sizeof(DWORD), reinterpret_cast<ULONG_PTR>(info), &info->overlapped);
  }
  if (posted) {
    while (true) {
      // The worker's WatchEnded waits until the window delivers it. When this thread owns that
      // window, the messages must be pumped here or neither side would progress. WAIT_OBJECT_0 + 1
      // means input is queued; a timeout just waits again.
      const DWORD wait = MsgWaitForMultipleObjects(1, &info->acknowledgement, FALSE, 5000, QS_ALLINPUT);
      if (wait == WAIT_OBJECT_0) break;
      if (wait != WAIT_OBJECT_0 + 1) continue;
      MSG message;
      while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) break;
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
    }
    ResetEvent(info->acknowledgement);
  }
  // Detach and delete run even when the stop packet could not be posted.
  info->receiver->Detach();
  delete info;
}

DWORD WINAPI CDirectoryChangeWatcher::WatchWorker_Thread(void* watcher) {
  static_cast<CDirectoryChangeWatcher*>(watcher)->RunWorker();
  return 0;
}

void CDirectoryChangeWatcher::RunWorker() {
  OnWorkerStart();
  while (true) {
    DWORD bytes = 0;
    ULONG_PTR key = 0;
    OVERLAPPED* overlapped = nullptr;
    GetQueuedCompletionStatus(port_, &bytes, &key, &overlapped, INFINITE);
    // Only the shutdown packet from EndAllWatches has a zero key.
    if (!key) break;
    CDirWatchInfo* info = reinterpret_cast<CDirWatchInfo*>(key);
    try {
      // Start and stop packets carry the record's own OVERLAPPED, just like read completions, so
      // the state alone tells them apart.
      switch (info->State()) {
        case kStartRequested: OnStartRequested(info); break;
        case kStopRequested: OnStopRequested(info); break;
        case kStopped: OnStopped(info); break;
        case kRunning: OnBatch(info, bytes); break;
        default: break;
      }
    } catch (...) {
      // Out of memory while copying a notification: whoever waits on this
      // record must not wait forever.
      SetEvent(info->acknowledgement);
    }
  }
  OnWorkerExit();
}

void CDirectoryChangeWatcher::OnStartRequested(CDirWatchInfo* info) {
  // On failure the state stays kStartRequested, and BeginWatch frees the record after reading
  // lastError.
  if (ReadChanges(info->directoryHandle, info->buffer, kChangeBufferBytes, info->watchSubtree, info->changeFilter,
                  &info->overlapped)) {
    info->SetState(kRunning);
    info->lastError = ERROR_SUCCESS;
  } else {
    info->lastError = GetLastError();
  }
  info->wrapper->WatchBegun(info->lastError, info->directory);
  SetEvent(info->acknowledgement);
}

void CDirectoryChangeWatcher::OnStopRequested(CDirWatchInfo* info) {
  // A handle that is already closed means RearmFailed stopped this record, and no read is pending,
  // so it acknowledges at once.
  if (info->directoryHandle == INVALID_HANDLE_VALUE) {
    SetEvent(info->acknowledgement);
    return;
  }
  // Closing the handle ends the pending read, whose completion then arrives in state kStopped.
  // WatchEnded blocks until it has been delivered, and the acknowledgement comes later, from
  // OnStopped.
  info->CloseDirectory();
  info->SetState(kStopped);
  info->wrapper->WatchEnded(info->directory);
}

void CDirectoryChangeWatcher::OnStopped(CDirWatchInfo* info) {
  if (info->directoryHandle == INVALID_HANDLE_VALUE) {
    SetEvent(info->acknowledgement);
  } else {
    info->CloseDirectory();
  }
}

// Each batch first tells both the wrapper and the receiver which directory it belongs to.
void CDirectoryChangeWatcher::OnBatch(CDirWatchInfo* info, DWORD bytes) {
  info->wrapper->SetDirectory(info->directory);
  info->receiver->SetDirectory(info->directory);
  // 0 bytes: the platform dropped the changes (buffer overflow); the
  // records in the buffer are from the batch before and were delivered.
  if (bytes == 0) {
    info->parser.Forget();
  } else {
    // The byte count is clamped so parsing never reads past the buffer.
    DeliverBatch(info, std::min(bytes, kChangeBufferBytes));
  }
  if (ReadChanges(info->directoryHandle, info->buffer, kChangeBufferBytes, info->watchSubtree, info->changeFilter,
                  &info->overlapped)) {
    info->lastError = ERROR_SUCCESS;
  } else {
    RearmFailed(info, GetLastError());
  }
}

void CDirectoryChangeWatcher::DeliverBatch(CDirWatchInfo* info, DWORD bytes) {
  // Each name is relative to the watched directory. Added and removed files report the name and
  // the joined path; a rename reports the old and new joined paths.
  for (const FileChange& change : info->parser.Parse(info->buffer, bytes)) {
    const std::string name = ToAnsi(change.name);
    const std::string path = JoinPath(info->directory, name);
    switch (change.kind) {
      case FileChange::kAdded: info->wrapper->FileAdded(name, path); break;
      case FileChange::kRemoved: info->wrapper->FileRemoved(name, path); break;
      case FileChange::kModified: info->wrapper->FileChanged(path); break;
      case FileChange::kRenamed:
        info->wrapper->FileMoved(path, JoinPath(info->directory, ToAnsi(change.newName)));
        break;
    }
  }
}

void CDirectoryChangeWatcher::RearmFailed(CDirWatchInfo* info, DWORD error) {
  HANDLE thread = GetCurrentThread();
  // The priority is raised for the duration of this handling and restored at the end.
  const int priority = GetThreadPriority(thread);
  SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST);
  info->lastError = error;
  info->wrapper->WatchFailed(error, info->directory);
  // If the record is still listed, no stop is waiting for it, so the worker frees it itself,
  // closing the handle and dropping the wrapper.
  if (RemoveFromArray(info)) {
    info->receiver->Detach();
    delete info;
  } else {
    // A stop is already waiting for this record; its packet finds it
    // closed and acknowledges.
    info->CloseDirectory();
    info->SetState(kStopped);
  }
  SetThreadPriority(thread, priority);
}

}  // namespace zel::certstore
