// The log reader's decoding against raw RC4 over the same segments: a log
// of restart segments of a few hundred lines each, deciphered whole.
//
//   log_decode_bench [megabytes]     (default 8)
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/rc4.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "service/log_format.h"
#include "service/log_reader/log_decoder.h"

namespace {

constexpr int kLinesPerSegment = 400;

struct Span {
  size_t offset;
  size_t size;
};

// The file as the service writes it, and where each segment's ciphertext lies.
std::string MakeLog(size_t bytes, std::vector<Span>* segments) {
  std::string file;
  ostrel::LocalTime time{2026, 1, 2, 3, 4, 5};
  while (file.size() < bytes) {
    std::string plain;
    for (int line = 0; line < kLinesPerSegment; ++line) {
      time.second = line % 60;
      plain += ostrel::FormatLogLine(time, "Download file " + std::to_string(line) + " of the list", "UpdateFiles");
    }
    ostrel::LogCipher cipher;
    cipher.Restart();
    cipher.Apply(reinterpret_cast<uint8_t*>(&plain[0]), plain.size());
    file.append(ostrel::kLogMarker, ostrel::kLogMarkerSize);
    segments->push_back(Span{file.size(), plain.size()});
    file += plain;
  }
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  const int megabytes = argc > 1 ? std::atoi(argv[1]) : 8;
  std::vector<Span> segments;
  const std::string file = MakeLog(static_cast<size_t>(megabytes) << 20, &segments);
  const ostrel::LogKey key = ostrel::MakeLogKey();

  size_t lines = 0;
  std::string plain;
  const std::string name = "log decoding, " + std::to_string(megabytes) + " MB";
  bench::CompareToFloor(name.c_str(), [&] { lines = ostrel::LogLines(ostrel::DecodeLog(file)).size(); }, [&] {
    plain = file;
    for (const Span& segment : segments) {
      RC4_KEY rc4;
      RC4_set_key(&rc4, static_cast<int>(key.size()), key.data());
      auto* bytes = reinterpret_cast<unsigned char*>(&plain[segment.offset]);
      RC4(&rc4, segment.size, bytes, bytes);
    }
  });
  if (lines != segments.size() * kLinesPerSegment) {
    std::printf("log decoding: %zu lines, expected %zu\n", lines, segments.size() * kLinesPerSegment);
    return 1;
  }
  return 0;
}
