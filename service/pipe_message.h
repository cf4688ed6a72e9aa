// The command message a peer writes into the service pipe: an 11-byte
// prefix (skipped, never compared), the command, "||" and the data.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace ostrel {

inline constexpr size_t kPipeReadLimit = 1024;

struct PipeMessage {
  std::string command;
  std::string data;
};

// The message text is the bytes up to the first NUL. Empty when the text is
// shorter than the prefix or has no separator after it.
std::optional<PipeMessage> ParsePipeMessage(const char* bytes, size_t size);

}  // namespace ostrel
