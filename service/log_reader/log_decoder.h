// Deciphers a service log segment by segment, for support staff and tests.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ostrel {

struct LogSegment {
  size_t offset = 0;       // where its marker starts in the file
  std::string plainText;   // its complete lines, CR LF included
};

struct DecodedLog {
  std::vector<LogSegment> segments;
  bool complete = true;    // false: reading stopped at stopOffset
  size_t stopOffset = 0;
  std::string problem;     // why it stopped
};

DecodedLog DecodeLog(const std::string& fileBytes);

// The lines of all segments in file order, without their CR LF. A message
// that holds a line break of its own gives two entries.
std::vector<std::string> LogLines(const DecodedLog& log);

}  // namespace ostrel
