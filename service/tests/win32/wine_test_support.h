// Helpers for the Windows tests: the reference update server's state
// folder, the files it reads and writes, and a log that records lines.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "service/log_sink.h"

namespace ostrel_test {

std::string HttpsBase();  // https://127.0.0.1:<port>
std::string HttpBase();   // http://127.0.0.1:<port>

// The reference server's state folder, with a trailing backslash.
std::string ServerStateDir();
// Replaces the server's answers (its config.json).
void SetServerAnswers(const std::string& json);
void ClearServerRequests();

struct RecordedRequest {
  std::string scheme;
  std::string path;
};
std::vector<RecordedRequest> ServerRequests();

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);

class RecordingLog : public ostrel::LogSink {
 public:
  void LogWrite(const std::string& message, const char* tag) override {
    lines.emplace_back(tag ? tag : "(none)", message);
  }
  bool Has(const std::string& tag, const std::string& message) const;
  bool HasTag(const std::string& tag) const;

  std::vector<std::pair<std::string, std::string>> lines;
};

}  // namespace ostrel_test
