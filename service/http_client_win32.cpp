#include "service/http_client_win32.h"

#include <windows.h>
#include <shlwapi.h>
#include <urlmon.h>
#include <wininet.h>

#include <cstdio>
#include <cstring>

namespace ostrel {
namespace {

// "https transfer", "time-out" and "error code", in the system code page (GBK).
constexpr char kHttpsTransfer[] = "https \xB4\xAB\xCA\xE4";
constexpr char kTimedOut[] = "\xB3\xAC\xCA\xB1";
constexpr char kErrorCode[] = "\xB4\xED\xCE\xF3\xC2\xEB";

constexpr DWORD kConnectFlagsHttp = INTERNET_FLAG_KEEP_CONNECTION;
constexpr DWORD kRequestFlagsHttp = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
constexpr DWORD kSecureFlags = INTERNET_FLAG_SECURE;
constexpr DWORD kSecureRequestFlags = INTERNET_FLAG_SECURE | INTERNET_FLAG_IGNORE_CERT_CN_INVALID;
constexpr DWORD kReadPiece = 1024;

const char* const kRequestHeaders[] = {
    "Accept: *,*/*", "Accept-Language: zh-cn", "Content-Type: application/x-www-form-urlencoded",
    "Accept-Encoding: gzip, deflate"};

struct UrlParts {
  INTERNET_SCHEME scheme = INTERNET_SCHEME_UNKNOWN;
  std::string server;
  std::string object;
  INTERNET_PORT port = 0;
};

bool SplitUrl(const std::string& url, UrlParts* parts) {
  URL_COMPONENTSA c = {};
  c.dwStructSize = sizeof c;
  // Length 1 with a null buffer: point into the URL instead of copying.
  c.dwSchemeLength = c.dwHostNameLength = c.dwUrlPathLength = c.dwExtraInfoLength = 1;
  if (!InternetCrackUrlA(url.c_str(), static_cast<DWORD>(url.size()), 0, &c)) return false;
  parts->scheme = c.nScheme;
  parts->server.assign(c.lpszHostName ? c.lpszHostName : "", c.dwHostNameLength);
  parts->object.assign(c.lpszUrlPath ? c.lpszUrlPath : "", c.dwUrlPathLength);
  parts->object.append(c.lpszExtraInfo ? c.lpszExtraInfo : "", c.dwExtraInfoLength);
  parts->port = c.nPort;
  return true;
}

}  // namespace

CHttpClient::CHttpClient(LogSink& log, const char* userAgent)
    : log_(log), session_(InternetOpenA(userAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)) {}

CHttpClient::~CHttpClient() {
  Close();
  session_.Reset();
}

void CHttpClient::Close() {
  request_.Reset();
  connection_.Reset();
}

int CHttpClient::Get(const std::string& url, const char* body, std::string* response) {
  return Request("GET", url, body, response);
}

int CHttpClient::Request(const std::string& verb, const std::string& url, const char* body,
                         std::string* response) {
  response->clear();
  UrlParts parts;
  if (!SplitUrl(url, &parts)) return 1;
  log_.LogWrite(url, "strUrl");
  log_.LogWrite(parts.server, "strServer");
  log_.LogWrite(parts.object, "strObject");
  const bool secure = parts.scheme == INTERNET_SCHEME_HTTPS;
  if (secure) log_.LogWrite(kHttpsTransfer, "");
  if (!secure && parts.scheme != INTERNET_SCHEME_HTTP) return 1;
  if (!session_) return Fail();

  connection_.Reset(InternetConnectA(session_.Get(), parts.server.c_str(), parts.port, nullptr, nullptr,
                                     INTERNET_SERVICE_HTTP, kConnectFlagsHttp | (secure ? kSecureFlags : 0), 1));
  if (!connection_) return Fail();
  request_.Reset(HttpOpenRequestA(connection_.Get(), verb.c_str(), parts.object.c_str(), nullptr, nullptr,
                                  nullptr, kRequestFlagsHttp | (secure ? kSecureRequestFlags : 0), 1));
  if (!request_) return Fail();

  // Accept a server certificate from an unknown authority.
  DWORD flags = 0;
  DWORD size = sizeof flags;
  InternetQueryOptionA(request_.Get(), INTERNET_OPTION_SECURITY_FLAGS, &flags, &size);
  flags |= SECURITY_FLAG_IGNORE_UNKNOWN_CA;
  InternetSetOptionA(request_.Get(), INTERNET_OPTION_SECURITY_FLAGS, &flags, sizeof flags);

  std::string text;
  if (!SendAndRead(body, &text)) return Fail();
  *response = text;
  Close();
  return 0;
}

bool CHttpClient::SendAndRead(const char* body, std::string* text) {
  for (const char* header : kRequestHeaders) {
    if (!HttpAddRequestHeadersA(request_.Get(), header, static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD_IF_NEW)) {
      return false;
    }
  }
  const DWORD bodyLength = body ? static_cast<DWORD>(std::strlen(body)) : 0;
  if (!HttpSendRequestA(request_.Get(), nullptr, 0, bodyLength ? const_cast<char*>(body) : nullptr,
                        bodyLength)) {
    return false;
  }
  char piece[kReadPiece + 1];
  for (;;) {
    DWORD read = 0;
    if (!InternetReadFile(request_.Get(), piece, kReadPiece, &read)) return false;
    if (read == 0) return true;
    piece[read] = '\0';
    text->append(piece);  // the answer is text: each piece ends at a NUL
  }
}

int CHttpClient::Fail() {
  const DWORD error = GetLastError();
  Close();
  if (error == ERROR_INTERNET_TIMEOUT) {
    log_.LogWrite(kTimedOut, "");
    return 2;
  }
  char tag[16];
  std::snprintf(tag, sizeof tag, "%08lx", static_cast<unsigned long>(error));
  log_.LogWrite(kErrorCode, tag);
  return 1;
}

bool DownloadToFile(const std::string& url, const std::string& path) {
  DeleteUrlCacheEntryA(url.c_str());
  const HRESULT result = URLDownloadToFileA(nullptr, url.c_str(), path.c_str(), 0, nullptr);
  return SUCCEEDED(result) && PathFileExistsA(path.c_str());
}

}  // namespace ostrel
