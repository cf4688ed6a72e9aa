// CHttpClient: one GET (or other verb) over WinINet whose answer text is
// read whole; DownloadToFile: one file through URL Moniker.
#pragma once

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

  // 0: answered (any status), 1: not HTTP(S) or an Internet error, 2: time-out.
  int Request(const std::string& verb, const std::string& url, const char* body, std::string* response);
  int Get(const std::string& url, const char* body, std::string* response);
  void Close();

 private:
  int Fail();
  bool SendAndRead(const char* body, std::string* text);

  LogSink& log_;
  zel::UniqueInternetHandle session_;
  zel::UniqueInternetHandle connection_;
  zel::UniqueInternetHandle request_;
};

// True when the download succeeded and the file is there. The thread has
// COM initialised; the folder of the path must exist.
bool DownloadToFile(const std::string& url, const std::string& path);

}  // namespace ostrel
