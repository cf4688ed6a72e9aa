// Reports changes of the files in watched directories to receivers.
// Reads complete on one completion port serviced by one worker thread per
// watcher; every notification is handed to the thread that owns the
// process-wide hidden window, so receivers never run on the worker.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "controls/certstore/change_batch.h"

namespace zel::certstore {

class CDirectoryChangeWatcher;

// Base of receivers. Every callback does nothing by default; the
// receiver is reference counted (the owner holds the first reference,
// every watch record that uses it one more).
class CDirectoryChangeHandler {
 public:
  CDirectoryChangeHandler();
  CDirectoryChangeHandler(const CDirectoryChangeHandler&) = delete;
  CDirectoryChangeHandler& operator=(const CDirectoryChangeHandler&) = delete;

  virtual void FileAdded(const std::string& name, const std::string& path);
  virtual void FileAdded(const std::string& name);
  virtual void FileRemoved(const std::string& name, const std::string& path);
  virtual void FileRemoved(const std::string& name);
  virtual void FileMoved(const std::string& oldPath, const std::string& newPath);
  virtual void FileChanged(const std::string& path);
  virtual void WatchFailed(DWORD error, const std::string& directory);
  virtual void WatchBegun(DWORD status, const std::string& directory);
  virtual void WatchEnded(const std::string& directory);
  // kind 1 added, 2 removed, 3 changed, 4 moved
  virtual bool AcceptNotification(DWORD kind, const std::string& first, const std::string& third);

  void AddRef();
  void Release();

  void SetDirectory(const std::string& directory);
  std::string Directory() const;

 protected:
  virtual ~CDirectoryChangeHandler();

 private:
  friend class CDirectoryChangeWatcher;

  void Attach(CDirectoryChangeWatcher* watcher);
  void Detach();

  LONG refs_ = 1;
  mutable CRITICAL_SECTION lock_;
  std::string directory_;
  CDirectoryChangeWatcher* watcher_ = nullptr;
  int watchCount_ = 0;
};

class CDirectoryChangeWatcher {
 public:
  CDirectoryChangeWatcher();
  virtual ~CDirectoryChangeWatcher();
  CDirectoryChangeWatcher(const CDirectoryChangeWatcher&) = delete;
  CDirectoryChangeWatcher& operator=(const CDirectoryChangeWatcher&) = delete;

  // A Win32 error code: 0 when the directory is being watched.
  DWORD BeginWatch(const std::string& directory, CDirectoryChangeHandler* receiver);
  bool EndWatch(const std::string& directory);
  bool IsWatched(const std::string& directory) const;
  bool EndWatchesOf(CDirectoryChangeHandler* receiver);
  void EndAllWatches();

 protected:
  virtual void OnWorkerStart() {}
  virtual void OnWorkerExit() {}
  // Issues one asynchronous directory-change read; replaceable by tests.
  virtual BOOL ReadChanges(HANDLE directory, void* buffer, DWORD length, BOOL subtree, DWORD filter,
                           OVERLAPPED* overlapped);

 private:
  struct CDirWatchInfo;

  static DWORD WINAPI WatchWorker_Thread(void* watcher);
  void RunWorker();
  void OnStartRequested(CDirWatchInfo* info);
  void OnStopRequested(CDirWatchInfo* info);
  void OnStopped(CDirWatchInfo* info);
  void OnBatch(CDirWatchInfo* info, DWORD bytes);
  void DeliverBatch(CDirWatchInfo* info, DWORD bytes);
  void RearmFailed(CDirWatchInfo* info, DWORD error);

  DWORD StartWorkerIfNeeded();
  DWORD RequestStart(CDirWatchInfo* info);
  void StopAndFree(CDirWatchInfo* info);
  CDirWatchInfo* TakeRecord(const std::string& directory);
  std::vector<CDirWatchInfo*> TakeRecordsOf(CDirectoryChangeHandler* receiver);
  bool RemoveFromArray(CDirWatchInfo* info);

  HANDLE port_ = nullptr;
  HANDLE worker_ = nullptr;
  DWORD workerId_ = 0;
  std::vector<CDirWatchInfo*> records_;
  mutable CRITICAL_SECTION arrayLock_;
};

}  // namespace zel::certstore
