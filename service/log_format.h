// The log file's layout: segments, each a plain restart marker followed by
// the RC4 ciphertext of its lines as one key stream.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace ostrel {

inline constexpr char kLogFileName[] = "ZELAutoUpdateService.log";
inline constexpr char kLogMarker[] = "\r\n*****\r\n";
inline constexpr size_t kLogMarkerSize = sizeof kLogMarker - 1;
// A file longer than this is deleted at service start.
inline constexpr long kLogRotateAbove = 0x1FFFFF;

struct LocalTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// "YYYY-MM-DD hh:mm:ss ==" + tag + "== " (or "MSG== ") + message + CR LF.
// Control bytes in tag and message are written out as \r, \n, \t or \xHH:
// logged data (pipe messages, server answers) can never end its line early
// and forge lines of its own.
std::string FormatLogLine(const LocalTime& time, const std::string& message, const char* tag);

using LogKey = std::array<uint8_t, 16>;
LogKey MakeLogKey();

// One RC4 key stream, restarted from the log key.
class LogCipher {
 public:
  LogCipher();
  ~LogCipher();
  // A copy goes on from the same point of the stream, independently.
  LogCipher(const LogCipher& other);
  LogCipher& operator=(const LogCipher&) = delete;

  void Restart();
  bool IsStarted() const { return started_; }
  // Enciphers (or deciphers) in place and advances the stream.
  void Apply(uint8_t* data, size_t size);

 private:
  struct State;
  std::unique_ptr<State> state_;
  bool started_ = false;
};

}  // namespace ostrel
