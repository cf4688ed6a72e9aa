// CHttpClient and DownloadToFile against the reference update server.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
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

TEST_F(HttpClientTest, AnAnswerPastTheCapIsAnErrorNotAGrowingText) {
  for (const char* answer : {R"({"action": "endless"})", R"({"status": 200, "body": "LONG"})"}) {
    std::string json = R"({"paths": {"/answer": )" + std::string(answer) + "}}";
    const size_t at = json.find("LONG");
    if (at != std::string::npos) json.replace(at, 4, std::string(ostrel::kAnswerCap + 1, 'a'));
    SetServerAnswers(json);
    RecordingLog log;
    CHttpClient client(log, ostrel::kUserAgent);
    EXPECT_EQ(client.Get(HttpBase() + "/answer", nullptr, &response_), 1) << answer;
    EXPECT_TRUE(response_.empty());
    EXPECT_TRUE(log.Has("AnswerTooLong", HttpBase() + "/answer"));
  }
  SetServerAnswers(R"({"paths": {"/answer": {"status": 200, "body": "LONG"}}})");
  EXPECT_EQ(Get(HttpBase() + "/answer"), 0);
  EXPECT_EQ(response_, "LONG");
}

// Downloads into the temp folder with COM as the update threads have it.
class DownloadTest : public HttpClientTest {
 protected:
  void SetUp() override {
    HttpClientTest::SetUp();
    CoInitialize(nullptr);
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    target_ = std::string(temp) + "ostrel_download_test.bin";
    DeleteFileA(target_.c_str());
    CreateDirectoryA((ServerStateDir() + "files\\quenbar").c_str(), nullptr);
    WriteWholeFile(ServerStateDir() + "files\\quenbar\\file.bin", std::string(100, 'f'));
  }
  void TearDown() override {
    DeleteFileA(target_.c_str());
    CoUninitialize();
  }

  bool TargetExists() const { return GetFileAttributesA(target_.c_str()) != INVALID_FILE_ATTRIBUTES; }

  std::string target_;
};

struct RefusedDownloadCase {
  const char* what;
  const char* answer;  // for the file's path; null: the file as it is
  uint64_t sizeCap;
};

class RefusedDownload : public DownloadTest, public ::testing::WithParamInterface<RefusedDownloadCase> {};

TEST_P(RefusedDownload, FailsAndLeavesNoFile) {
  if (GetParam().answer) {
    SetServerAnswers(R"({"paths": {"/quenbar/file.bin": )" + std::string(GetParam().answer) + "}}");
  }
  EXPECT_FALSE(ostrel::DownloadToFile(HttpBase() + "/quenbar/file.bin", target_, GetParam().sizeCap));
  EXPECT_FALSE(TargetExists());
}

constexpr uint64_t kDefaultCap = ostrel::kDownloadSizeCap;

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedDownload,
    ::testing::Values(
        RefusedDownloadCase{"404 page", R"({"status": 404, "body": "<html>not found</html>"})", kDefaultCap},
        RefusedDownloadCase{"500 page", R"({"status": 500, "body": "<html>error</html>"})", kDefaultCap},
        RefusedDownloadCase{"body shorter than its length", R"({"action": "truncate", "body": "abc", "length": 10})",
                            kDefaultCap},
        RefusedDownloadCase{"redirect to a local file",
                            R"({"status": 302, "headers": {"Location": "file:///C:/windows/win.ini"}})", kDefaultCap},
        RefusedDownloadCase{"redirect to ftp", R"({"status": 301, "headers": {"Location": "ftp://127.0.0.1/f"}})",
                            kDefaultCap},
        RefusedDownloadCase{"endless body", R"({"action": "endless"})", 1024 * 1024},
        RefusedDownloadCase{"file longer than the cap", nullptr, 99}));

TEST_F(DownloadTest, TakesAFileUpToItsCapAndFollowsAnHttpRedirect) {
  SetServerAnswers(R"({"paths": {"/moved": {"status": 302, "headers": {"Location": "/quenbar/file.bin"}}}})");
  EXPECT_TRUE(ostrel::DownloadToFile(HttpBase() + "/quenbar/file.bin", target_, 100));
  EXPECT_EQ(ReadWholeFile(target_), std::string(100, 'f'));
  DeleteFileA(target_.c_str());
  EXPECT_TRUE(ostrel::DownloadToFile(HttpBase() + "/moved", target_));
  EXPECT_EQ(ReadWholeFile(target_), std::string(100, 'f'));
}

TEST_F(DownloadTest, AFileThereIsLeftAloneByAnErrorAnswerAndRemovedByACutBody) {
  SetServerAnswers(R"({"paths": {"/missing": {"status": 404, "body": "not found"},
                                 "/cut": {"action": "truncate", "body": "abc", "length": 10}}})");
  WriteWholeFile(target_, "old");
  EXPECT_FALSE(ostrel::DownloadToFile(HttpBase() + "/missing", target_));
  EXPECT_EQ(ReadWholeFile(target_), "old");
  EXPECT_FALSE(ostrel::DownloadToFile(HttpBase() + "/cut", target_));
  EXPECT_FALSE(TargetExists());
}

TEST_F(DownloadTest, ABeganFileIsRemovedWhenTheServerStalls) {
  SetServerAnswers(
      R"({"paths": {"/quenbar/file.bin": {"action": "stall", "body": "begun", "length": 100, "seconds": 120}}})");
  std::future<bool> download = std::async(std::launch::async, [this] {
    CoInitialize(nullptr);
    const bool result =
        ostrel::DownloadToFile(HttpBase() + "/quenbar/file.bin", target_, ostrel::kDownloadSizeCap, 2000);
    CoUninitialize();
    return result;
  });
  // Far below the server's 120 s of silence: the download gave up itself.
  ASSERT_EQ(download.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_FALSE(download.get());
  EXPECT_FALSE(TargetExists());
}

}  // namespace
}  // namespace ostrel_test
