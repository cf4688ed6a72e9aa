// Hands watcher notifications from the worker to the thread that owns the
// process-wide hidden window.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "controls/certstore/directory_watcher_win32.h"

namespace zel::certstore {

class CDelayedDirectoryChangeHandler;

struct DelayedNotification {
  CDelayedDirectoryChangeHandler* owner;  // holds a reference until delivered
  DWORD kind;                             // 1..7
  std::optional<std::string> string1;
  std::optional<std::string> string2;
  std::optional<std::string> string3;
  DWORD code = 0;
};

class CDelayedNotifier {
 public:
  virtual ~CDelayedNotifier() = default;
  // Takes ownership of the record; false when it could not be posted.
  virtual bool Post(std::unique_ptr<DelayedNotification> record) = 0;
};

// Posts to the process-wide window "DelayedWnd", created on the thread
// that creates the first live notifier.
class CDelayedNotificationWindow : public CDelayedNotifier {
 public:
  CDelayedNotificationWindow();
  ~CDelayedNotificationWindow() override;
  bool Post(std::unique_ptr<DelayedNotification> record) override;
};

// Wraps a receiver for one watch record: on the worker it only copies
// strings into records and posts them.
class CDelayedDirectoryChangeHandler : public CDirectoryChangeHandler {
 public:
  explicit CDelayedDirectoryChangeHandler(CDirectoryChangeHandler* receiver);

  void FileAdded(const std::string& name, const std::string& path) override;
  void FileAdded(const std::string& name) override;
  void FileRemoved(const std::string& name, const std::string& path) override;
  void FileRemoved(const std::string& name) override;
  void FileMoved(const std::string& oldPath, const std::string& newPath) override;
  void FileChanged(const std::string& path) override;
  void WatchFailed(DWORD error, const std::string& directory) override;
  void WatchBegun(DWORD status, const std::string& directory) override;
  // Waits until every notification posted before it has been delivered.
  void WatchEnded(const std::string& directory) override;

  CDirectoryChangeHandler* Receiver() const { return receiver_; }
  void SignalFlushed() { SetEvent(flushEvent_); }

 protected:
  ~CDelayedDirectoryChangeHandler() override;

 private:
  bool Post(DWORD kind, const std::string* s1, const std::string* s2, const std::string* s3, DWORD code);

  CDelayedNotificationWindow notifier_;
  CDirectoryChangeHandler* receiver_;
  HANDLE flushEvent_;
};

}  // namespace zel::certstore
