// The configuration the update server sends (request type 1) and the one
// shared record of it per service process, under its lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace ostrel {

struct ConfigAnswer {
  bool collect = false;
  int32_t updateMode = 0;
  std::string downloadBase;
  std::string serverVersion;
  std::string areaCode;
};

// False when the text is not a JSON object. A member that is missing or of
// a type the service does not take gives its default; members it does not
// read are ignored.
bool ParseConfigAnswer(const std::string& text, ConfigAnswer* answer);

// "update" as text: its leading decimal digits (no sign), 0 when there are
// none; clamped to the 32-bit range.
int32_t LeadingDecimal(const std::string& text);

struct ServerConfigSnapshot {
  bool fetched = false;
  std::string downloadBase;
  std::string serverVersion;
  int32_t updateMode = 0;
  bool collect = false;
};

class SharedServerConfig {
 public:
  ServerConfigSnapshot Snapshot() const;
  bool IsFetched() const;
  void Store(const ConfigAnswer& answer);
  void SetDownloadBase(const std::string& url);
  void SetFetched(bool fetched);

 private:
  mutable std::mutex lock_;
  ServerConfigSnapshot record_;
};

}  // namespace ostrel
