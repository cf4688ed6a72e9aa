// zel_log_reader <log file> [-s]: prints the plain lines of a service log;
// -s puts a header before each segment. Exit code 0 when the whole file was
// read, 2 when reading stopped early, 1 when the file cannot be read.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "service/log_reader/log_decoder.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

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
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);  // the lines keep their own CR LF
#endif
  const ostrel::DecodedLog log = ostrel::DecodeLog(bytes);
  for (const ostrel::LogSegment& segment : log.segments) {
    if (headers) std::printf("----- segment at offset %zu -----\r\n", segment.offset);
    std::fwrite(segment.plainText.data(), 1, segment.plainText.size(), stdout);
  }
  std::fflush(stdout);
  if (log.complete) return 0;
  std::fprintf(stderr, "stopped at offset %zu: %s\n", log.stopOffset, log.problem.c_str());
  return 2;
}
