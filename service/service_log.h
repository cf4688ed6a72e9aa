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
  virtual LocalTime Now() = 0;
  virtual void DebugOutput(const char* text) = 0;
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
  bool FileExists() const;

  std::string path_;
  LogEnvironment& environment_;
  LogCipher cipher_;
};

}  // namespace ostrel
