// The update server's JSON configuration answer, and the shared record it
// is stored into.
#include <string>

#include "service/server_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(data, data + size);
  ostrel::ConfigAnswer answer;
  if (ostrel::ParseConfigAnswer(text, &answer)) {
    ostrel::SharedServerConfig config;
    config.Store(answer);
    config.Snapshot();
  }
  ostrel::LeadingDecimal(text);
  return 0;
}
