/*
 * Wraps WinINet for two jobs. CHttpClient sends one request over its own session and reads the
 * answer text up to kAnswerCap. DownloadToFile opens a fresh session, follows redirects through
 * OpenOkAnswer and streams a "200 OK" body to disk through CopyBody. CHttpClient keeps its
 * connection and request handles as members; Request closes them on every exit past the open
 * steps, and Fail reads the last error before closing. Both jobs split URLs with SplitUrl and go
 * on only for the http and https schemes.
 */
#include "service/http_client_win32.h"

#include <windows.h>
#include <wininet.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace ostrel {
namespace {

// "https transfer", "time-out" and "error code", in the system code page (GBK).
constexpr char kHttpsTransfer[] = "https \xB4\xAB\xCA\xE4";
constexpr char kTimedOut[] = "\xB3\xAC\xCA\xB1";
constexpr char kErrorCode[] = "\xB4\xED\xCE\xF3\xC2\xEB";

// Request connections ask for keep-alive. Requests skip the cache when reading and never write to
// it.
constexpr DWORD kConnectFlagsHttp = INTERNET_FLAG_KEEP_CONNECTION;
constexpr DWORD kRequestFlagsHttp = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
constexpr DWORD kSecureFlags = INTERNET_FLAG_SECURE;
// For https requests the secure flag comes with one that accepts a certificate whose name differs
// from the host.
constexpr DWORD kSecureRequestFlags = INTERNET_FLAG_SECURE | INTERNET_FLAG_IGNORE_CERT_CN_INVALID;
// The answer is read 1 KiB at a time into a stack buffer that has one byte more for the closing
// NUL.
constexpr DWORD kReadPiece = 1024;
// Downloads: the cache bypassed as for requests, and redirects looked at
// before they are followed.
constexpr DWORD kDownloadFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_AUTO_REDIRECT;
// Download pieces are 16 KiB and live on the heap.
constexpr DWORD kDownloadPiece = 16 * 1024;
// OpenOkAnswer sends at most six requests: the first one and up to five redirects.
constexpr int kRedirectLimit = 5;
constexpr DWORD kStatusOk = 200;

// SendAndRead adds these only when the request does not already carry a header of that name.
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
  // The cracked parts point into url and do not end in a NUL where they stop, so each is copied
  // with its length; a missing part gives an empty string.
  parts->server.assign(c.lpszHostName ? c.lpszHostName : "", c.dwHostNameLength);
  parts->object.assign(c.lpszUrlPath ? c.lpszUrlPath : "", c.dwUrlPathLength);
  // The query part is appended to the path, so the object sent keeps text such as "?a=b".
  parts->object.append(c.lpszExtraInfo ? c.lpszExtraInfo : "", c.dwExtraInfoLength);
  parts->port = c.nPort;
  return true;
}

struct OpenAnswer {
  zel::UniqueInternetHandle connection;
  zel::UniqueInternetHandle request;
};

// HTTP_QUERY_FLAG_NUMBER makes WinINet convert the header to a DWORD; when the header is missing,
// present is false and the value stays 0.
DWORD QueryNumber(HINTERNET request, DWORD info, bool* present) {
  DWORD value = 0;
  DWORD size = sizeof value;
  *present = HttpQueryInfoA(request, info | HTTP_QUERY_FLAG_NUMBER, &value, &size, nullptr) != FALSE;
  return value;
}

bool IsRedirect(DWORD status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The URL a redirect points to, made absolute against the one requested.
std::string RedirectTarget(HINTERNET request, const std::string& from) {
  char location[INTERNET_MAX_URL_LENGTH] = {};
  // One byte is held back so that location stays NUL-terminated even at full length.
  DWORD size = sizeof location - 1;
  if (!HttpQueryInfoA(request, HTTP_QUERY_LOCATION, location, &size, nullptr)) return std::string();
  char combined[INTERNET_MAX_URL_LENGTH] = {};
  DWORD length = sizeof combined;
  if (!InternetCombineUrlA(from.c_str(), location, combined, &length, ICU_NO_ENCODE)) return std::string();
  return std::string(combined, length);
}

// Sends a GET for an http or https URL; the answer's headers are in when
// it returns a request.
OpenAnswer Send(HINTERNET session, const std::string& url, DWORD stallMs) {
  OpenAnswer answer;
  UrlParts parts;
  if (!SplitUrl(url, &parts)) return answer;
  const bool secure = parts.scheme == INTERNET_SCHEME_HTTPS;
  if (!secure && parts.scheme != INTERNET_SCHEME_HTTP) return answer;
  // The connection gets no flags. The request adds kDownloadFlags, whose no-auto-redirect bit lets
  // OpenOkAnswer see 3xx answers itself.
  answer.connection.Reset(InternetConnectA(session, parts.server.c_str(), parts.port, nullptr, nullptr,
                                           INTERNET_SERVICE_HTTP, 0, 0));
  if (!answer.connection) return answer;
  answer.request.Reset(HttpOpenRequestA(answer.connection.Get(), "GET", parts.object.c_str(), nullptr, nullptr,
                                        nullptr, kDownloadFlags | (secure ? kSecureFlags : 0), 0));
  if (!answer.request) return answer;
  // The receive time-out limits how long one read may wait, and that is how stallMs bounds a
  // server that stops sending.
  InternetSetOptionA(answer.request.Get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &stallMs, sizeof stallMs);
  // When the send fails only the request is dropped, so the caller sees no request.
  if (!HttpSendRequestA(answer.request.Get(), nullptr, 0, nullptr, 0)) answer.request.Reset();
  return answer;
}

// Follows redirects to http and https only; a request whose answer is
// "200 OK", or none.
OpenAnswer OpenOkAnswer(HINTERNET session, std::string url, DWORD stallMs) {
  for (int hop = 0; hop <= kRedirectLimit; ++hop) {
    OpenAnswer answer = Send(session, url, stallMs);
    if (!answer.request) return answer;
    bool present = false;
    // present is ignored: a missing status reads as 0, which is neither 200 nor a redirect, so no
    // answer is returned.
    const DWORD status = QueryNumber(answer.request.Get(), HTTP_QUERY_STATUS_CODE, &present);
    if (status == kStatusOk) return answer;
    if (!IsRedirect(status)) return OpenAnswer();
    // A target with another scheme makes the next Send return no request, which ends the loop.
    url = RedirectTarget(answer.request.Get(), url);
  }
  // After six redirect answers in a row the loop gives up.
  return OpenAnswer();
}

// Copies the body to the file; false when it is cut short, runs past the
// cap, stalls or cannot be written.
bool CopyBody(HINTERNET request, HANDLE file, uint64_t sizeCap) {
  bool hasLength = false;
  const DWORD length = QueryNumber(request, HTTP_QUERY_CONTENT_LENGTH, &hasLength);
  // A declared length over the cap fails before any byte is written.
  if (hasLength && length > sizeCap) return false;
  std::unique_ptr<char[]> piece(new char[kDownloadPiece]);
  uint64_t total = 0;
  for (;;) {
    DWORD read = 0;
    if (!InternetReadFile(request, piece.get(), kDownloadPiece, &read)) return false;
    if (read == 0) break;
    total += read;
    // The cap is also tested on the running total, because a body without Content-Length, or
    // longer than it says, only shows while reading.
    if (total > sizeCap) return false;
    DWORD written = 0;
    if (!WriteFile(file, piece.get(), read, &written, nullptr) || written != read) return false;
  }
  // Without Content-Length, any body that ends within the cap counts as complete. With it, 1000
  // announced and 900 read gives false.
  return !hasLength || total == length;
}

}  // namespace

CHttpClient::CHttpClient(LogSink& log, const char* userAgent)
    : log_(log), session_(InternetOpenA(userAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)) {}

CHttpClient::~CHttpClient() {
  Close();
  // The child handles are closed before the session.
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
  // An unsplittable URL returns 1 before anything is logged or opened.
  if (!SplitUrl(url, &parts)) return 1;
  log_.LogWrite(url, "strUrl");
  log_.LogWrite(parts.server, "strServer");
  log_.LogWrite(parts.object, "strObject");
  const bool secure = parts.scheme == INTERNET_SCHEME_HTTPS;
  if (secure) log_.LogWrite(kHttpsTransfer, "");
  if (!secure && parts.scheme != INTERNET_SCHEME_HTTP) return 1;
  // A null session goes through Fail, which logs whatever the thread's last error is at that
  // point.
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
  // The current flags are read first so the added bit keeps the ones already set; neither call's
  // result is checked.
  InternetQueryOptionA(request_.Get(), INTERNET_OPTION_SECURITY_FLAGS, &flags, &size);
  flags |= SECURITY_FLAG_IGNORE_UNKNOWN_CA;
  InternetSetOptionA(request_.Get(), INTERNET_OPTION_SECURITY_FLAGS, &flags, sizeof flags);

  std::string text;
  // kTooLong logs the URL and returns 1 without going through Fail, so no error code is logged for
  // it.
  switch (SendAndRead(body, &text)) {
    case ReadResult::kFailed:
      return Fail();
    case ReadResult::kTooLong:
      Close();
      log_.LogWrite(url, "AnswerTooLong");
      return 1;
    case ReadResult::kRead:
      break;
  }
  *response = text;
  Close();
  return 0;
}

CHttpClient::ReadResult CHttpClient::SendAndRead(const char* body, std::string* text) {
  for (const char* header : kRequestHeaders) {
    // A length of -1 tells WinINet the header string is NUL-terminated.
    if (!HttpAddRequestHeadersA(request_.Get(), header, static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD_IF_NEW)) {
      return ReadResult::kFailed;
    }
  }
  // strlen sets the body length, so a body ends at its first NUL; a null or empty body sends no
  // data.
  const DWORD bodyLength = body ? static_cast<DWORD>(std::strlen(body)) : 0;
  if (!HttpSendRequestA(request_.Get(), nullptr, 0, bodyLength ? const_cast<char*>(body) : nullptr,
                        bodyLength)) {
    return ReadResult::kFailed;
  }
  char piece[kReadPiece + 1];
  size_t received = 0;
  for (;;) {
    DWORD read = 0;
    if (!InternetReadFile(request_.Get(), piece, kReadPiece, &read)) return ReadResult::kFailed;
    if (read == 0) return ReadResult::kRead;
    received += read;
    // The cap is tested before appending, so text never grows past kAnswerCap: reads totalling
    // 65537 bytes end in kTooLong.
    if (received > kAnswerCap) return ReadResult::kTooLong;
    piece[read] = '\0';
    text->append(piece);  // the answer is text: each piece ends at a NUL
  }
}

int CHttpClient::Fail() {
  // The error is taken before Close, whose calls could replace it.
  const DWORD error = GetLastError();
  Close();
  if (error == ERROR_INTERNET_TIMEOUT) {
    log_.LogWrite(kTimedOut, "");
    // A time-out returns 2 rather than 1, so callers can tell it from other failures.
    return 2;
  }
  char tag[16];
  // The error is logged as eight lower-case hex digits: 12029 gives "00002efd".
  std::snprintf(tag, sizeof tag, "%08lx", static_cast<unsigned long>(error));
  log_.LogWrite(kErrorCode, tag);
  return 1;
}

bool DownloadToFile(const std::string& url, const std::string& path, uint64_t sizeCap, uint32_t stallMs) {
  // Any cached copy of the URL is removed before the fetch.
  DeleteUrlCacheEntryA(url.c_str());
  // Each download opens its own session, with kUserAgent.
  zel::UniqueInternetHandle session(InternetOpenA(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session) return false;
  const OpenAnswer answer = OpenOkAnswer(session.Get(), url, stallMs);
  if (!answer.request) return false;
  zel::UniqueHandle file(
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  const bool complete = CopyBody(answer.request.Get(), file.Get(), sizeCap);
  // The handle is closed first so that the DeleteFileA that may follow can remove the file.
  file.Reset();
  if (!complete) DeleteFileA(path.c_str());
  return complete;
}

}  // namespace ostrel
