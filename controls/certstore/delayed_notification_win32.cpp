/*
 * Moves directory-watch notifications off the worker thread and onto the thread that owns one
 * hidden, process-wide window. Each handler call copies its strings into a DelayedNotification,
 * takes a reference on the handler and posts the record's address to that window. The window
 * procedure takes the record back, offers file events to the receiver's AcceptNotification filter,
 * and calls the matching receiver method. A count of live notifiers creates the window with the
 * first notifier and destroys it with the last. WatchEnded blocks its caller until its own record
 * has been delivered.
 */
#include "controls/certstore/delayed_notification_win32.h"

namespace zel::certstore {
namespace {

// Private message whose lParam carries a heap DelayedNotification; the window procedure below
// takes ownership of it.
constexpr UINT kDeliverMessage = 0x8400;
constexpr char kWindowClass[] = "Delayed_Message_Sender";
constexpr char kWindowName[] = "DelayedWnd";

HWND g_window = nullptr;
// Counts constructed CDelayedNotificationWindow objects; all of them share the one window in
// g_window.
LONG g_liveNotifiers = 0;
bool g_classRegistered = false;

// An absent string reads as empty. The static gives the returned reference a lifetime beyond the
// call.
const std::string& Text(const std::optional<std::string>& text) {
  static const std::string empty;
  return text ? *text : empty;
}

// Kind numbers match those chosen by CDelayedDirectoryChangeHandler: 1 added, 2 removed, 3
// changed, 4 moved, 5 failed, 6 begun, 7 ended. For kinds 1 and 2 the two-argument overload is
// used only when a path was stored. Unknown kinds are dropped.
void DeliverTo(CDirectoryChangeHandler& receiver, const DelayedNotification& record) {
  switch (record.kind) {
    case 1:
      if (record.string2) {
        receiver.FileAdded(Text(record.string1), *record.string2);
      } else {
        receiver.FileAdded(Text(record.string1));
      }
      break;
    case 2:
      if (record.string2) {
        receiver.FileRemoved(Text(record.string1), *record.string2);
      } else {
        receiver.FileRemoved(Text(record.string1));
      }
      break;
    case 3: receiver.FileChanged(Text(record.string1)); break;
    case 4: receiver.FileMoved(Text(record.string1), Text(record.string3)); break;
    case 5: receiver.WatchFailed(record.code, Text(record.string1)); break;
    case 6: receiver.WatchBegun(record.code, Text(record.string1)); break;
    case 7: receiver.WatchEnded(Text(record.string1)); break;
    default: break;
  }
}

// Runs on the window's thread; the record and its reference on the owner
// end here.
void Deliver(DelayedNotification* raw) {
  std::unique_ptr<DelayedNotification> record(raw);
  CDelayedDirectoryChangeHandler* owner = record->owner;
  CDirectoryChangeHandler* receiver = owner->Receiver();
  try {
    if (receiver &&
        (record->kind >= 5 || receiver->AcceptNotification(record->kind, Text(record->string1), Text(record->string3)))) {
      DeliverTo(*receiver, *record);
    }
  } catch (...) {
    // A receiver's failure must not take the page's thread down with it.
    MessageBeep(0xFFFF);
    MessageBeep(0xFFFF);
    owner->SignalFlushed();
  }
  // Releases the worker blocked in WatchEnded. Messages are posted and handled in order, so
  // everything posted before this record has already reached the receiver.
  if (record->kind == 7) owner->SignalFlushed();
  // Balances the AddRef taken when the record was posted; this may delete the handler.
  owner->Release();
}

// The class belongs to the host program but its procedure to this module:
// once no window of it is left it goes, so a later copy of this module
// never finds it pointing at code that was unloaded.
void ForgetWindowClass() {
  // UnregisterClassA fails while a window of the class still exists, so the flag is cleared only
  // once the class is really gone.
  if (UnregisterClassA(kWindowClass, GetModuleHandleA(nullptr))) g_classRegistered = false;
}

LRESULT CALLBACK DelayedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kDeliverMessage) {
    Deliver(reinterpret_cast<DelayedNotification*>(lParam));
    return 0;
  }
  // DestroyDelayedWindow posts this from other threads, so the destruction itself happens on the
  // owning thread.
  if (message == WM_CLOSE) {
    DestroyWindow(window);
    ForgetWindowClass();
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void CreateDelayedWindow() {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  if (!g_classRegistered) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DelayedWindowProc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = kWindowClass;
    // Set only on success, so a failed registration is tried again at the next creation.
    g_classRegistered = RegisterClassA(&windowClass) != 0;
  }
  g_window = CreateWindowExA(0, kWindowClass, kWindowName, 0, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
}

void DestroyDelayedWindow() {
  HWND window = g_window;
  g_window = nullptr;
  if (!window) return;
  // Only the owning thread may destroy it; from another thread it is asked
  // to close itself, after the messages already queued for it.
  if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
    DestroyWindow(window);
    ForgetWindowClass();
  } else {
    PostMessageA(window, WM_CLOSE, 0, 0);
  }
}

}  // namespace

CDelayedNotificationWindow::CDelayedNotificationWindow() {
  // Creates the window for the first live notifier, and also for any later one that finds it gone,
  // for example after a WM_CLOSE destroyed it.
  if (InterlockedIncrement(&g_liveNotifiers) == 1 || !IsWindow(g_window)) CreateDelayedWindow();
}

CDelayedNotificationWindow::~CDelayedNotificationWindow() {
  if (InterlockedDecrement(&g_liveNotifiers) == 0) DestroyDelayedWindow();
}

bool CDelayedNotificationWindow::Post(std::unique_ptr<DelayedNotification> record) {
  // If the post fails, the unique_ptr still owns the record and frees it. If it succeeds,
  // ownership passes to Deliver through lParam.
  if (!g_window || !PostMessageA(g_window, kDeliverMessage, 0, reinterpret_cast<LPARAM>(record.get()))) return false;
  record.release();
  return true;
}

CDelayedDirectoryChangeHandler::CDelayedDirectoryChangeHandler(CDirectoryChangeHandler* receiver)
    : receiver_(receiver), flushEvent_(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {
  if (receiver_) receiver_->AddRef();
}

CDelayedDirectoryChangeHandler::~CDelayedDirectoryChangeHandler() {
  if (receiver_) receiver_->Release();
  if (flushEvent_) CloseHandle(flushEvent_);
}

bool CDelayedDirectoryChangeHandler::Post(DWORD kind, const std::string* s1, const std::string* s2,
                                          const std::string* s3, DWORD code) {
  auto record = std::make_unique<DelayedNotification>();
  record->owner = this;
  record->kind = kind;
  if (s1) record->string1 = *s1;
  if (s2) record->string2 = *s2;
  if (s3) record->string3 = *s3;
  record->code = code;
  // Each queued record holds a reference, so the wrapper outlives its records. Deliver drops that
  // reference, or this function drops it at once if the post fails.
  AddRef();
  if (notifier_.Post(std::move(record))) return true;
  Release();
  return false;
}

void CDelayedDirectoryChangeHandler::FileAdded(const std::string& name, const std::string& path) {
  Post(1, &name, &path, nullptr, 0);
}
void CDelayedDirectoryChangeHandler::FileAdded(const std::string& name) { Post(1, &name, nullptr, nullptr, 0); }
void CDelayedDirectoryChangeHandler::FileRemoved(const std::string& name, const std::string& path) {
  Post(2, &name, &path, nullptr, 0);
}
void CDelayedDirectoryChangeHandler::FileRemoved(const std::string& name) { Post(2, &name, nullptr, nullptr, 0); }
void CDelayedDirectoryChangeHandler::FileChanged(const std::string& path) { Post(3, &path, nullptr, nullptr, 0); }
void CDelayedDirectoryChangeHandler::FileMoved(const std::string& oldPath, const std::string& newPath) {
  Post(4, &oldPath, nullptr, &newPath, 0);
}
void CDelayedDirectoryChangeHandler::WatchFailed(DWORD error, const std::string& directory) {
  Post(5, &directory, nullptr, nullptr, error);
}
void CDelayedDirectoryChangeHandler::WatchBegun(DWORD status, const std::string& directory) {
  Post(6, &directory, nullptr, nullptr, status);
}

void CDelayedDirectoryChangeHandler::WatchEnded(const std::string& directory) {
  // Clears a leftover signal, such as one set after a receiver threw on an earlier record, so the
  // wait below ends only for this record.
  ResetEvent(flushEvent_);
  // Without a posted record nothing would ever set the event.
  if (!Post(7, &directory, nullptr, nullptr, 0)) return;
  // Waits in 5-second slices with no overall limit; only Deliver sets the event.
  while (WaitForSingleObject(flushEvent_, 5000) == WAIT_TIMEOUT) {
  }
}

}  // namespace zel::certstore
