// CHttpClient and DownloadToFile against the reference update server.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <string>

#include "service/http_client_win32.h"
#include "service/tests/win32/wine_test_support.h"

namespace ostrel_test {
namespace {

using ostrel::CHttpClient;

constexpr char kHttpsTransfer[] = "https \xB4\xAB\xCA\xE4";
constexpr char kErrorCode[] = "\xB4\xED\xCE\xF3\xC2\xEB";

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetServerAnswers("{}");
    ClearServerRequests();
  }

  int Get(const std::string& url) {
    CHttpClient client(log_, ostrel::kUserAgent);
    return client.Get(url, nullptr, &response_);
  }

  RecordingLog log_;
  std::string response_;
};

TEST_F(HttpClientTest, AcceptsASelfSignedCertificateForAnotherHostName) {
  SetServerAnswers(R"({"4": {"status": 200, "body": "time=20130402"}})");
  const std::string url = HttpsBase() + "/quenbar/server?reqtype=4&data=";
  EXPECT_EQ(Get(url), 0);
  EXPECT_EQ(response_, "time=20130402");
  EXPECT_TRUE(log_.Has("strUrl", url));
  EXPECT_TRUE(log_.Has("strServer", "127.0.0.1"));
  EXPECT_TRUE(log_.Has("strObject", "/quenbar/server?reqtype=4&data="));
  EXPECT_TRUE(log_.Has("", kHttpsTransfer));
  ASSERT_EQ(ServerRequests().size(), 1u);
  EXPECT_EQ(ServerRequests()[0].scheme, "https");
}

TEST_F(HttpClientTest, ReadsALongAnswerWholeAndAnErrorPageAsAnAnswer) {
  const std::string body(2500, 'a');
  SetServerAnswers(R"({"files": {"status": 404, "body": ")" + body + R"("}})");
  EXPECT_EQ(Get(HttpBase() + "/missing.txt"), 0);
  EXPECT_EQ(response_, body);
  EXPECT_FALSE(log_.Has("", kHttpsTransfer));
}

TEST_F(HttpClientTest, CutsAnAnswerAtANulByte) {
  SetServerAnswers(R"({"files": {"status": 200, "body": "before\u0000after"}})");
  EXPECT_EQ(Get(HttpBase() + "/x"), 0);
  EXPECT_EQ(response_, "before");
}

TEST_F(HttpClientTest, RefusesAnotherSchemeWithoutTraffic) {
  EXPECT_EQ(Get("ftp://127.0.0.1/file.txt"), 1);
  EXPECT_TRUE(response_.empty());
  EXPECT_FALSE(log_.Has("", kHttpsTransfer));
  EXPECT_TRUE(ServerRequests().empty());
}

// A connection that cannot be made is a network error: result 1 and the
// error code logged. (A reset after the request is sometimes read by Wine's
// WinINet as an empty answer, so the refused connection is the reliable
// way to reach this path.)
TEST_F(HttpClientTest, ANetworkErrorIsAnErrorWithItsCode) {
  EXPECT_EQ(Get("http://127.0.0.1:1/x"), 1);
  EXPECT_TRUE(response_.empty());
  bool logged = false;
  for (const auto& line : log_.lines) logged |= line.second == kErrorCode && line.first.size() == 8;
  EXPECT_TRUE(logged);
}

TEST_F(HttpClientTest, DownloadsAFileAndFailsIntoAMissingFolder) {
  WriteWholeFile(ServerStateDir() + "files\\download_me.txt", "file body");
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string target = std::string(temp) + "ostrel_download_me.txt";
  DeleteFileA(target.c_str());
  CoInitialize(nullptr);
  EXPECT_TRUE(ostrel::DownloadToFile(HttpBase() + "/download_me.txt", target));
  EXPECT_EQ(ReadWholeFile(target), "file body");
  EXPECT_FALSE(ostrel::DownloadToFile(HttpBase() + "/download_me.txt", std::string(temp) + "no_such\\x.txt"));
  CoUninitialize();
  DeleteFileA(target.c_str());
}

}  // namespace
}  // namespace ostrel_test
