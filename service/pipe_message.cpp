#include "service/pipe_message.h"

#include <cstring>

#include "service/service_names.h"

namespace ostrel {
namespace {

constexpr size_t kPrefixLength = sizeof kServicePrefix - 1;

}  // namespace

std::optional<PipeMessage> ParsePipeMessage(const char* bytes, size_t size) {
  const void* nul = std::memchr(bytes, '\0', size);
  const std::string text(bytes, nul ? static_cast<const char*>(nul) - bytes : size);
  if (text.size() < kPrefixLength) return std::nullopt;
  // The prefix is skipped unread, so a separator inside it does not count.
  const size_t separator = text.find(kMessageSeparator, kPrefixLength);
  if (separator == std::string::npos) return std::nullopt;
  PipeMessage message;
  message.command = text.substr(kPrefixLength, separator - kPrefixLength);
  message.data = text.substr(separator + sizeof kMessageSeparator - 1);
  return message;
}

}  // namespace ostrel
