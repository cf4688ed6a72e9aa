// RC4 is deprecated in OpenSSL 3.0 but still present in libcrypto; the log
// format is fixed, so the low-level calls stay.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "service/log_format.h"

#include <openssl/rc4.h>

#include <cstdio>

namespace ostrel {

// State keeps RC4_KEY out of the header, and copying a State copies the key stream at its current
// point.
struct LogCipher::State {
  RC4_KEY key;
};

namespace {

// Only bytes below 0x20 and DEL count as control; bytes from 0x80 up are written as they are.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

void AppendEscaped(const std::string& text, std::string* out) {
  static const char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (!IsControl(byte)) {
      out->push_back(c);
    } else if (c == '\r') {
      out->append("\\r");
    } else if (c == '\n') {
      out->append("\\n");
    } else if (c == '\t') {
      out->append("\\t");
    } else {
      // Any other control byte becomes four characters: 0x1B is written as "\x1B".
      const char escape[] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
      out->append(escape, sizeof escape);
    }
  }
}

}  // namespace

std::string FormatLogLine(const LocalTime& time, const std::string& message, const char* tag) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d ==", time.year, time.month, time.day,
                time.hour, time.minute, time.second);
  std::string line = stamp;
  line.reserve(line.size() + message.size() + 16);
  // A null tag is written as "MSG".
  AppendEscaped(tag ? tag : "MSG", &line);
  line += "== ";
  AppendEscaped(message, &line);
  line += "\r\n";
  return line;
}

LogKey MakeLogKey() {
  // Built at run time from four words so the key is not one readable run.
  const uint32_t words[4] = {0x5A3C9E17u, 0xB84D2F61u, 0x1E7A0C93u, 0xD2586BF4u};
  LogKey key{};
  for (size_t i = 0; i < key.size(); ++i) {
    // Each word gives four key bytes, lowest byte first: key[5] is bits 8 to 15 of words[1].
    key[i] = static_cast<uint8_t>(words[i / 4] >> (8 * (i % 4)));
  }
  return key;
}

LogCipher::LogCipher() : state_(new State()) {}
LogCipher::~LogCipher() = default;
// The copy gets its own State, holding the same key schedule and stream position.
LogCipher::LogCipher(const LogCipher& other) : state_(new State(*other.state_)), started_(other.started_) {}

void LogCipher::Restart() {
  const LogKey key = MakeLogKey();
  *state_ = State();
  RC4_set_key(&state_->key, static_cast<int>(key.size()), key.data());
  started_ = true;
}

void LogCipher::Apply(uint8_t* data, size_t size) {
  // A zero size is skipped; the data is enciphered in place, with the same buffer as input and
  // output.
  if (size > 0) RC4(&state_->key, size, data, data);
}

}  // namespace ostrel
