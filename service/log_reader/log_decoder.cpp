#include "service/log_reader/log_decoder.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <utility>

#include "service/log_format.h"

namespace ostrel {
namespace {

const std::string kMarker(kLogMarker, kLogMarkerSize);
const std::string kLineBreak = "\r\n";
// "YYYY-MM-DD hh:mm:ss ==": what every line the service writes begins with.
constexpr char kTimestampShape[] = "dddd-dd-dd dd:dd:dd ==";
constexpr size_t kTimestampSize = sizeof kTimestampShape - 1;
// How much a trial deciphers at a time while it looks for a line break.
constexpr size_t kTrialPiece = 4096;

bool IsTimestampAt(const std::string& text, size_t at, size_t end) {
  if (end - at < kTimestampSize) return false;
  for (size_t i = 0; i < kTimestampSize; ++i) {
    const char c = text[at + i];
    const bool digit = std::isdigit(static_cast<unsigned char>(c)) != 0;
    if (kTimestampShape[i] == 'd' ? !digit : c != kTimestampShape[i]) return false;
  }
  return true;
}

// Deciphers the file in place, one segment after the other. A segment ends
// at a marker that stands between whole lines; marker bytes inside a line
// are ciphertext that happens to look like one (logged data can be chosen
// to encipher to it), and the key stream runs on through them.
class Decoder {
 public:
  explicit Decoder(std::string bytes) : bytes_(std::move(bytes)) {}

  DecodedLog Run() {
    size_t marker = 0;
    if (bytes_.compare(0, kMarker.size(), kMarker) != 0) {
      marker = FindMarker(0);
      Skip(0, marker, "the file does not begin with a restart marker");
    }
    while (marker < bytes_.size()) marker = DecodeSegment(marker);
    return std::move(log_);
  }

 private:
  size_t FindMarker(size_t from) const {
    const size_t at = bytes_.find(kMarker, from);
    return at == std::string::npos ? bytes_.size() : at;
  }

  void Decipher(LogCipher& cipher, size_t from, size_t to) {
    cipher.Apply(reinterpret_cast<uint8_t*>(&bytes_[from]), to - from);
  }

  // Returns where the next segment's marker starts.
  size_t DecodeSegment(size_t marker) {
    const size_t body = marker + kMarker.size();
    LogCipher cipher;
    cipher.Restart();
    size_t end = body;
    for (;;) {
      const size_t candidate = FindMarker(end);
      Decipher(cipher, end, candidate);
      end = candidate;
      if (end == bytes_.size() || EndsSegment(body, end, cipher)) break;
      Decipher(cipher, end, end + kMarker.size());
      end += kMarker.size();
    }
    if (end > body && !IsTimestampAt(bytes_, body, end)) {
      Skip(body, end, "the segment does not decipher to log lines");
      return end;
    }
    const size_t readable = ReadableEnd(body, end);
    log_.segments.push_back(LogSegment{marker, bytes_.substr(body, readable - body)});
    if (readable < end) Skip(readable, end, "the last line is incomplete");
    return end;
  }

  // The plain text of the segment so far is [body, candidate).
  bool EndsSegment(size_t body, size_t candidate, const LogCipher& cipher) const {
    if (candidate == body) return true;
    if (candidate - body >= kLineBreak.size() &&
        bytes_.compare(candidate - kLineBreak.size(), kLineBreak.size(), kLineBreak) == 0) {
      return true;
    }
    // Inside a line: a real marker only when the stream cannot go on
    // through it (the service stopped in the middle of a line).
    return !StreamGoesOn(candidate, cipher);
  }

  // Whether deciphering on from `from` with the current stream reaches a
  // line break followed by a timestamp, or by the end of the file.
  bool StreamGoesOn(size_t from, const LogCipher& cipher) const {
    LogCipher trial(cipher);
    std::string text;
    size_t next = from;
    size_t lineBreak = std::string::npos;
    while (next < bytes_.size()) {
      const size_t piece = std::min(kTrialPiece, bytes_.size() - next);
      const size_t searchFrom = text.empty() ? 0 : text.size() - 1;
      text.append(bytes_, next, piece);
      trial.Apply(reinterpret_cast<uint8_t*>(&text[text.size() - piece]), piece);
      next += piece;
      if (lineBreak == std::string::npos) lineBreak = text.find(kLineBreak, searchFrom);
      if (lineBreak != std::string::npos && text.size() >= lineBreak + kLineBreak.size() + kTimestampSize) break;
    }
    if (lineBreak == std::string::npos) return false;
    const size_t lineStart = lineBreak + kLineBreak.size();
    return (lineStart == text.size() && next == bytes_.size()) || IsTimestampAt(text, lineStart, text.size());
  }

  size_t ReadableEnd(size_t body, size_t end) const {
    if (end - body < kLineBreak.size()) return body;
    const size_t last = bytes_.rfind(kLineBreak, end - kLineBreak.size());
    return last == std::string::npos || last < body ? body : last + kLineBreak.size();
  }

  void Skip(size_t offset, size_t end, const char* problem) {
    if (log_.complete) {
      log_.complete = false;
      log_.stopOffset = offset;
      log_.problem = problem;
    }
    log_.skipped.push_back(SkippedStretch{offset, end - offset, problem});
  }

  std::string bytes_;
  DecodedLog log_;
};

}  // namespace

DecodedLog DecodeLog(std::string fileBytes) { return Decoder(std::move(fileBytes)).Run(); }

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
