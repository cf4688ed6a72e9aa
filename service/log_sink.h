// The one logging operation of the service, as the parts that log see it.
#pragma once

#include <string>

namespace ostrel {

class LogSink {
 public:
  virtual ~LogSink() = default;
  // A null tag gives the same line as the tag "MSG". Never fails.
  virtual void LogWrite(const std::string& message, const char* tag) = 0;
};

}  // namespace ostrel
