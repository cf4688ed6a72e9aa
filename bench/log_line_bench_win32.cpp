// The service's log line (the named mutex, the file opened and closed per
// line, the key stream) against the floor of the same enciphered lines
// written with buffered fwrite into a file kept open.
//
//   log_line_bench [lines]     (default 2000)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "service/log_format.h"
#include "service/service_log_win32.h"

namespace {

constexpr char kMessage[] = "Download file bin\\Velune.exe finished";
constexpr char kTag[] = "UpdateFiles";
constexpr char kFloorFile[] = "log_line_bench_floor.log";

}  // namespace

int main(int argc, char** argv) {
  const int lines = argc > 1 ? std::atoi(argv[1]) : 2000;
  ostrel::ServiceLog& log = ostrel::TheServiceLog();
  std::remove(log.path().c_str());

  const std::string name = "log line under the mutex, " + std::to_string(lines) + " lines";
  bench::CompareToFloor(name.c_str(), [&] {
    log.LogStart();
    for (int i = 0; i < lines; ++i) log.LogWrite(kMessage, kTag);
  }, [&] {
    std::FILE* file = std::fopen(kFloorFile, "ab+");
    if (!file) return;
    ostrel::LogCipher cipher;
    cipher.Restart();
    std::fwrite(ostrel::kLogMarker, 1, ostrel::kLogMarkerSize, file);
    for (int i = 0; i < lines; ++i) {
      const std::string line = ostrel::FormatLogLine(ostrel::LocalTime{2026, 1, 2, 3, 4, 5}, kMessage, kTag);
      std::vector<uint8_t> bytes(line.begin(), line.end());
      cipher.Apply(bytes.data(), bytes.size());
      std::fwrite(bytes.data(), 1, bytes.size(), file);
    }
    std::fclose(file);
  });
  std::remove(log.path().c_str());
  std::remove(kFloorFile);
  return 0;
}
