#include "service/service_log_win32.h"

#include <windows.h>

#include "common/win/unique_handle.h"
#include "service/service_names.h"

namespace ostrel {
namespace {

constexpr int kLockTries = 6;
constexpr DWORD kLockWaitMs = 500;

class Win32LogEnvironment : public LogEnvironment {
 public:
  // One handle for the process; ownership of the mutex is per thread.
  Win32LogEnvironment() : mutex_(CreateMutexA(nullptr, FALSE, LogMutexName().c_str())) {}

  bool Lock() override {
    if (!mutex_) return false;
    for (int i = 0; i < kLockTries; ++i) {
      const DWORD wait = WaitForSingleObject(mutex_.Get(), kLockWaitMs);
      // An abandoned mutex is still ours: its holder died mid-write.
      if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) return true;
    }
    return false;
  }

  void Unlock() override { ReleaseMutex(mutex_.Get()); }

  // Asks for the attributes only: opening the file would fail while
  // another process holds it without sharing.
  bool FileExists(const std::string& path) override {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  LocalTime Now() override {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return LocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
  }

  void DebugOutput(const char* text) override { OutputDebugStringA(text); }

 private:
  zel::UniqueHandle mutex_;
};

}  // namespace

std::string ModuleDirectory() {
  char path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string module(path, length);
  return module.substr(0, module.find_last_of('\\') + 1);
}

ServiceLog& TheServiceLog() {
  static Win32LogEnvironment environment;
  static ServiceLog log(ModuleDirectory() + kLogFileName, environment);
  return log;
}

}  // namespace ostrel
