// The launcher's command line, as whoever starts it writes it.
#include <cstdlib>
#include <string>

#include "tools/elevon/core/command_line_tokens.h"

// Every token must be non-empty, and all tokens together may hold no more bytes than the line they
// were cut from.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string commandLine(data, data + size);
  size_t tokenBytes = 0;
  for (const std::string& token : elevon::TokenizeCommandLine(commandLine)) {
    if (token.empty()) std::abort();
    tokenBytes += token.size();
  }
  if (tokenBytes > commandLine.size()) std::abort();
  std::string program;
  // The chosen program is not checked; this call only has to finish without crashing.
  elevon::ProgramToLaunch(commandLine, &program);
  return 0;
}
