/*
 * Helpers that reach the reference update server through its state folder beside the test program
 * and collect what the service logs. Answers go in by overwriting config.json, and the requests
 * the server recorded come back out of requests.jsonl, one JSON object per line. RecordingLog
 * keeps every tag and message pair in order, so tests can search it afterwards.
 */
#include "service/tests/win32/wine_test_support.h"

#include <windows.h>

#include <json/json.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "testing/win32/process_runner.h"

namespace ostrel_test {

std::string HttpsBase() { return "https://127.0.0.1:" + std::to_string(OSTREL_LOOPBACK_HTTPS_PORT); }
std::string HttpBase() { return "http://127.0.0.1:" + std::to_string(OSTREL_LOOPBACK_HTTP_PORT); }

// Depends on the program's own folder, so the server has to be started with this same folder as
// its state folder.
std::string ServerStateDir() { return zel_testing::ThisProgramDirectory() + "update_server\\"; }

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Truncates first, and a failed open or write is not reported, so a test can only see the failure
// when it reads the file back.
void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
}

void SetServerAnswers(const std::string& json) { WriteWholeFile(ServerStateDir() + "config.json", json); }

// A missing file is not an error, and the delete's result is ignored.
void ClearServerRequests() { DeleteFileA((ServerStateDir() + "requests.jsonl").c_str()); }

std::vector<RecordedRequest> ServerRequests() {
  std::vector<RecordedRequest> requests;
  std::istringstream lines(ReadWholeFile(ServerStateDir() + "requests.jsonl"));
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  for (std::string line; std::getline(lines, line);) {
    Json::Value entry;
    // A line that does not parse as JSON, such as a half-written last line, is skipped.
    if (!reader->parse(line.data(), line.data() + line.size(), &entry, nullptr)) continue;
    requests.push_back(RecordedRequest{entry["scheme"].asString(), entry["path"].asString()});
  }
  return requests;
}

// Linear search needing an exact match of both tag and message; a null tag was stored as "(none)".
bool RecordingLog::Has(const std::string& tag, const std::string& message) const {
  for (const auto& line : lines) {
    if (line.first == tag && line.second == message) return true;
  }
  return false;
}

bool RecordingLog::HasTag(const std::string& tag) const {
  for (const auto& line : lines) {
    if (line.first == tag) return true;
  }
  return false;
}

}  // namespace ostrel_test
