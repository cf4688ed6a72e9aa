#include "service/service_log.h"

#include <cstdio>
#include <memory>

namespace ostrel {
namespace {

// "Failed to open the log file", in the system code page (GBK).
constexpr char kOpenFailed[] = "\xB4\xF2\xBF\xAA\xC8\xD5\xD6\xBE\xCE\xC4\xBC\xFE\xCA\xA7\xB0\xDC";

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

ServiceLog::ServiceLog(std::string path, LogEnvironment& environment)
    : path_(std::move(path)), environment_(environment) {}

void ServiceLog::LogStart() {
  if (UniqueFile file{std::fopen(path_.c_str(), "ab+")}) {
    std::fwrite(kLogMarker, 1, kLogMarkerSize, file.get());
  }
  cipher_.Restart();
}

void ServiceLog::LogRotate() {
  long length = 0;
  {
    UniqueFile file{std::fopen(path_.c_str(), "rb")};
    if (!file) return;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return;
    length = std::ftell(file.get());
  }
  if (length > kLogRotateAbove) std::remove(path_.c_str());
}

void ServiceLog::LogWrite(const std::string& message, const char* tag) {
  const LogLock lock(environment_);
  if (!lock.held()) return;
  // A write before any LogStart (a failure early in start-up) opens a
  // segment of its own, so that every line in the file can be read.
  if (!cipher_.IsStarted() || !environment_.FileExists(path_)) LogStart();
  AppendLine(message, tag);
}

void ServiceLog::AppendLine(const std::string& message, const char* tag) {
  UniqueFile file{std::fopen(path_.c_str(), "ab+")};
  if (!file) {
    environment_.DebugOutput(kOpenFailed);
    return;
  }
  std::string line = FormatLogLine(environment_.Now(), message, tag);
  cipher_.Apply(reinterpret_cast<uint8_t*>(&line[0]), line.size());
  std::fwrite(line.data(), 1, line.size(), file.get());
}

}  // namespace ostrel
