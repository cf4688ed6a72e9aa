// Deciphers a service log segment by segment, for support staff and tests.
// A stretch that does not decipher to log lines is skipped: reading goes on
// at the next restart marker.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ostrel {

struct LogSegment {
  size_t offset = 0;       // where its marker starts in the file
  std::string plainText;   // its complete lines, CR LF included
};

struct SkippedStretch {
  size_t offset = 0;
  size_t size = 0;
  std::string problem;     // why it could not be read
};

struct DecodedLog {
  std::vector<LogSegment> segments;
  std::vector<SkippedStretch> skipped;  // in file order
  bool complete = true;    // false: something was skipped, the first at stopOffset
  size_t stopOffset = 0;
  std::string problem;     // why the first stretch was skipped
};

// Takes the bytes by value and deciphers them in place.
DecodedLog DecodeLog(std::string fileBytes);

// The lines of all segments in file order, without their CR LF. A message
// with a line break of its own (found in logs of older services) gives two
// entries.
std::vector<std::string> LogLines(const DecodedLog& log);

}  // namespace ostrel
