// LogStart, LogRotate and LogWrite over one file. The file work is plain
// stdio; the named mutex, the clock and the debug output come from the
// platform through LogEnvironment.
#pragma once

#include <string>

#include "service/log_format.h"
#include "service/log_sink.h"

namespace ostrel {

class LogEnvironment {
 public:
  virtual ~LogEnvironment() = default;
  // Takes the log mutex; false when it could not be had in time.
  virtual bool Lock() = 0;
  virtual void Unlock() = 0;
  // Whether the file is there at all, even when another process holds it
  // open: a locked file must not be taken for a missing one.
  virtual bool FileExists(const std::string& path) = 0;
  virtual LocalTime Now() = 0;
  virtual void DebugOutput(const char* text) = 0;
};

// Holds the log mutex for one scope, so that no way out of a write (an
// exception included) leaves it owned.
class LogLock {
 public:
  explicit LogLock(LogEnvironment& environment) : environment_(environment), held_(environment.Lock()) {}
  ~LogLock() {
    if (held_) environment_.Unlock();
  }
  LogLock(const LogLock&) = delete;
  LogLock& operator=(const LogLock&) = delete;

  bool held() const { return held_; }

 private:
  LogEnvironment& environment_;
  const bool held_;
};

class ServiceLog : public LogSink {
 public:
  ServiceLog(std::string path, LogEnvironment& environment);

  // Appends a marker and restarts the key stream.
  void LogStart();
  // Deletes a file longer than 2 MiB - 1.
  void LogRotate();
  void LogWrite(const std::string& message, const char* tag) override;

  const std::string& path() const { return path_; }

 private:
  void AppendLine(const std::string& message, const char* tag);

  std::string path_;
  LogEnvironment& environment_;
  LogCipher cipher_;
};

}  // namespace ostrel
