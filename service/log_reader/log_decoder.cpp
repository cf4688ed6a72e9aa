#include "service/log_reader/log_decoder.h"

#include <cctype>

#include "service/log_format.h"

namespace ostrel {
namespace {

const std::string kMarker(kLogMarker, kLogMarkerSize);

// "YYYY-MM-DD hh:mm:ss ==": what every deciphered segment must begin with.
bool StartsWithTimestamp(const std::string& text) {
  static const char kShape[] = "dddd-dd-dd dd:dd:dd ==";
  const size_t length = sizeof kShape - 1;
  if (text.size() < length) return false;
  for (size_t i = 0; i < length; ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return false;
  }
  return true;
}

std::string Decipher(const std::string& cipherText) {
  LogCipher cipher;
  cipher.Restart();
  std::string plain = cipherText;
  cipher.Apply(reinterpret_cast<uint8_t*>(&plain[0]), plain.size());
  return plain;
}

void Stop(DecodedLog* log, size_t offset, std::string problem) {
  log->complete = false;
  log->stopOffset = offset;
  log->problem = std::move(problem);
}

}  // namespace

DecodedLog DecodeLog(const std::string& fileBytes) {
  DecodedLog log;
  if (fileBytes.compare(0, kMarker.size(), kMarker) != 0) {
    Stop(&log, 0, "the file does not begin with a restart marker");
    return log;
  }
  size_t start = 0;
  while (start < fileBytes.size()) {
    const size_t body = start + kMarker.size();
    size_t next = fileBytes.find(kMarker, body);
    if (next == std::string::npos) next = fileBytes.size();
    const std::string plain = Decipher(fileBytes.substr(body, next - body));
    if (!plain.empty() && !StartsWithTimestamp(plain)) {
      Stop(&log, body, "the segment does not decipher to log lines");
      return log;
    }
    const size_t lastLineEnd = plain.rfind("\r\n");
    const size_t readable = lastLineEnd == std::string::npos ? 0 : lastLineEnd + 2;
    log.segments.push_back(LogSegment{start, plain.substr(0, readable)});
    if (readable < plain.size()) {
      Stop(&log, body + readable, "the last line is incomplete");
      return log;
    }
    start = next;
  }
  return log;
}

std::vector<std::string> LogLines(const DecodedLog& log) {
  std::vector<std::string> lines;
  for (const LogSegment& segment : log.segments) {
    size_t begin = 0;
    while (begin < segment.plainText.size()) {
      const size_t end = segment.plainText.find("\r\n", begin);
      lines.push_back(segment.plainText.substr(begin, end - begin));
      begin = end + 2;
    }
  }
  return lines;
}

}  // namespace ostrel
