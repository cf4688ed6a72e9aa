// A service log file as support staff feed it to the log reader. Random
// bytes seldom decipher to log lines, so the first byte decides whether
// the rest is taken as it is or as plain segments (split at 0xFF) that are
// enciphered and framed the way the service writes them, which reaches the
// line handling behind the timestamp check.
#include <string>

#include "service/log_format.h"
#include "service/log_reader/log_decoder.h"

namespace {

std::string EncipheredSegments(const std::string& plain) {
  std::string file;
  size_t begin = 0;
  while (begin <= plain.size()) {
    size_t end = plain.find('\xFF', begin);
    if (end == std::string::npos) end = plain.size();
    std::string segment = plain.substr(begin, end - begin);
    ostrel::LogCipher cipher;
    cipher.Restart();
    cipher.Apply(reinterpret_cast<uint8_t*>(&segment[0]), segment.size());
    file.append(ostrel::kLogMarker, ostrel::kLogMarkerSize);
    file += segment;
    begin = end + 1;
  }
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string rest(data + 1, data + size);
  const std::string file = (data[0] & 1) != 0 ? EncipheredSegments(rest) : rest;
  const ostrel::DecodedLog log = ostrel::DecodeLog(file);
  ostrel::LogLines(log);
  return 0;
}
