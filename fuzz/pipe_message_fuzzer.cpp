// One message as a peer writes it into the service pipe (at most one read's
// worth of bytes).
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "service/pipe_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > ostrel::kPipeReadLimit) return 0;
  // The service reads into an area of the read limit and parses what came.
  std::vector<char> area(ostrel::kPipeReadLimit);
  std::copy(data, data + size, area.begin());
  const auto message = ostrel::ParsePipeMessage(area.data(), size);
  if (message && message->command.size() + message->data.size() > size) std::abort();
  return 0;
}
