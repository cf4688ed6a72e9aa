// zel_log_reader <log file> [-s]: prints the plain lines of a service log;
// -s puts a header before each segment. A stretch that cannot be read is
// reported on stderr where it lies, and reading goes on at the next restart
// marker. Exit code 0 when the whole file was read, 2 when something was
// skipped, 1 when the file cannot be read.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "service/log_reader/log_decoder.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

void ReportSkipped(const ostrel::SkippedStretch& stretch, size_t fileSize) {
  std::fflush(stdout);
  if (stretch.offset + stretch.size == fileSize) {
    std::fprintf(stderr, "stopped at offset %zu: %s\n", stretch.offset, stretch.problem.c_str());
  } else {
    std::fprintf(stderr, "skipped %zu bytes at offset %zu: %s\n", stretch.size, stretch.offset,
                 stretch.problem.c_str());
  }
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  const bool headers = argc == 3 && std::strcmp(argv[2], "-s") == 0;
  if (argc != 2 && !headers) {
    std::fprintf(stderr, "usage: zel_log_reader <ZELAutoUpdateService.log> [-s]\n");
    return 1;
  }
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);  // the lines keep their own CR LF
#endif
  const size_t fileSize = bytes.size();
  const ostrel::DecodedLog log = ostrel::DecodeLog(std::move(bytes));
  // Segments and skipped stretches in file order.
  auto skipped = log.skipped.begin();
  for (const ostrel::LogSegment& segment : log.segments) {
    for (; skipped != log.skipped.end() && skipped->offset < segment.offset; ++skipped) {
      ReportSkipped(*skipped, fileSize);
    }
    if (headers) std::printf("----- segment at offset %zu -----\r\n", segment.offset);
    std::fwrite(segment.plainText.data(), 1, segment.plainText.size(), stdout);
  }
  for (; skipped != log.skipped.end(); ++skipped) ReportSkipped(*skipped, fileSize);
  std::fflush(stdout);
  return log.complete ? 0 : 2;
}
