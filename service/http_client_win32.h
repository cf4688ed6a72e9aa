// CHttpClient: one GET (or other verb) over WinINet whose answer text is
// read whole, up to a cap; DownloadToFile: one file over WinINet, checked
// for completeness.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/win/unique_handle.h"
#include "service/log_sink.h"

namespace ostrel {

inline constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727)";

class CHttpClient {
 public:
  CHttpClient(LogSink& log, const char* userAgent);
  virtual ~CHttpClient();
  CHttpClient(const CHttpClient&) = delete;
  CHttpClient& operator=(const CHttpClient&) = delete;

  // 0: answered (any status), 1: not HTTP(S), an Internet error or an
  // answer longer than kAnswerCap, 2: time-out.
  int Request(const std::string& verb, const std::string& url, const char* body, std::string* response);
  int Get(const std::string& url, const char* body, std::string* response);
  void Close();

 private:
  enum class ReadResult { kRead, kTooLong, kFailed };

  int Fail();
  ReadResult SendAndRead(const char* body, std::string* text);

  LogSink& log_;
  zel::UniqueInternetHandle session_;
  zel::UniqueInternetHandle connection_;
  zel::UniqueInternetHandle request_;
};

// An answer to a request is read up to this many bytes; a longer one is an
// error (a configuration is a few hundred bytes).
inline constexpr size_t kAnswerCap = 64 * 1024;

// Caps for a download whose size the caller does not know: larger than any
// file of the assistant, small enough that an endless answer cannot fill
// the disk; and how long the server may send nothing.
inline constexpr uint64_t kDownloadSizeCap = 256ull * 1024 * 1024;
inline constexpr uint32_t kDownloadStallMs = 30000;

// Downloads an http or https URL into the file at the path and returns true
// only for a complete answer "200 OK": a body as long as its Content-Length
// and not longer than sizeCap, with redirects followed only to http and
// https. Anything else, or no data for stallMs, is a failure. The file is
// created (replacing one there) only once a "200 OK" has come, and removed
// again when the body then fails. The folder must exist.
bool DownloadToFile(const std::string& url, const std::string& path, uint64_t sizeCap = kDownloadSizeCap,
                    uint32_t stallMs = kDownloadStallMs);

}  // namespace ostrel
