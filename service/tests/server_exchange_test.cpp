/*
 * Tests ServerExchange and CommandDispatcher against fakes wired in as platform hooks: a scripted
 * server that records every requested URL, an area-code store that can be made to fail, and a
 * sealer that can be made to fail. ServerExchange fetches the configuration into a
 * SharedServerConfig, which the tests read back through Snapshot and IsFetched, and it relays data
 * to the server. CommandDispatcher logs each command, runs a pre-command step and then the handler
 * registered for the name.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "service/command_dispatcher.h"
#include "service/server_exchange.h"

namespace ostrel {
namespace {

const Endpoints kEndpoints = {"https://update.test:8443", "http://www.bank.test/quenbar", "127.0.0.1"};
constexpr char kProbeHex[] = "3132372E302E302E31";

// Keeps each log call as a (tag, message) pair, with "(none)" for a null tag, so tests can look
// for untagged messages too.
class RecordingLog : public LogSink {
 public:
  void LogWrite(const std::string& message, const char* tag) override {
    lines.emplace_back(tag ? tag : "(none)", message);
  }
  bool Has(const std::string& tag, const std::string& message) const {
    for (const auto& line : lines) {
      if (line.first == tag && line.second == message) return true;
    }
    return false;
  }
  bool HasTag(const std::string& tag) const {
    for (const auto& line : lines) {
      if (line.first == tag) return true;
    }
    return false;
  }
  std::vector<std::pair<std::string, std::string>> lines;
};

// A server that gives one scripted answer per request and records the URLs.
struct ScriptedServer {
  int result = kHttpOk;
  std::string body;
  std::vector<std::string> urls;
};

class ServerExchangeTest : public ::testing::Test {
 protected:
  ServerExchangeTest() : exchange_(MakeExchange(kEndpoints)) {}

  ServerExchange MakeExchange(const Endpoints& endpoints) {
    ExchangePlatform platform;
    // Only an OK result hands over the body; any other result leaves the response empty.
    platform.httpGet = [this](const std::string& url, std::string* response) {
      server_.urls.push_back(url);
      *response = server_.result == kHttpOk ? server_.body : "";
      return server_.result;
    };
    platform.writeAreaCode = [this](const std::string& code) {
      if (!keyWritable_) return false;
      areaCodes_.push_back(code);
      return true;
    };
    // The fake envelope is "SEALED" plus the data's length, so a URL ending in "SEALED3" shows
    // that three bytes were sealed.
    platform.seal = [this](const std::string& data, std::string* envelope) {
      if (!sealWorks_) return false;
      *envelope = "SEALED" + std::to_string(data.size());
      return true;
    };
    return ServerExchange(endpoints, config_, platform, log_);
  }

  void Answer(int result, std::string body) {
    server_.result = result;
    server_.body = std::move(body);
  }

  SharedServerConfig config_;
  RecordingLog log_;
  ScriptedServer server_;
  bool keyWritable_ = true;
  bool sealWorks_ = true;
  std::vector<std::string> areaCodes_;
  // Declared last so that config_, log_ and the fakes it refers to are built before MakeExchange
  // runs in the constructor.
  ServerExchange exchange_;
};

struct FailedFetchCase {
  const char* what;
  int result;
  std::string body;
};

class FailedFetch : public ServerExchangeTest, public ::testing::WithParamInterface<FailedFetchCase> {};

// GetConfigFromServer returns true even when the fetch fails. The configuration then keeps the
// default download base, mode 0 and the not-fetched state, and no area code is written.
TEST_P(FailedFetch, UsesTheDefaultDownloadBaseAndStaysNotFetched) {
  Answer(GetParam().result, GetParam().body);
  EXPECT_TRUE(exchange_.GetConfigFromServer());
  const ServerConfigSnapshot snapshot = config_.Snapshot();
  EXPECT_FALSE(snapshot.fetched);
  EXPECT_EQ(snapshot.downloadBase, kEndpoints.defaultDownloadBase);
  EXPECT_EQ(snapshot.updateMode, 0);
  EXPECT_FALSE(log_.HasTag("InitData"));
  EXPECT_TRUE(areaCodes_.empty());
}

// Besides network failures, any answer that is not a JSON object counts as a failed fetch,
// including an unfinished text nested 5000 levels deep.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedFetch,
    ::testing::Values(FailedFetchCase{"network error", kHttpError, ""},
                      FailedFetchCase{"time-out", kHttpTimeout, ""},
                      FailedFetchCase{"500 page", kHttpOk, "<html><body>Internal Server Error</body></html>"},
                      FailedFetchCase{"not an object", kHttpOk, "[1, 2]"},
                      FailedFetchCase{"number", kHttpOk, "7"},
                      FailedFetchCase{"nested too deep", kHttpOk,
                                      "{\"x\": " + std::string(5000, '[')}));

TEST_F(ServerExchangeTest, AFullAnswerFillsTheConfigurationAndStoresTheAreaCode) {
  Answer(kHttpOk, R"({"collect": true, "update": 2, "url": "http://files.test/quenbar", "v": "1.0.10.2",
                      "areacode": "0571", "other": {"x": 1}})");
  EXPECT_TRUE(exchange_.GetConfigFromServer());
  // The request goes to the update server base plus the config path plus the hex probe address,
  // and it is made only once.
  ASSERT_EQ(server_.urls, std::vector<std::string>{std::string(kEndpoints.updateServerBase) + kConfigPath + kProbeHex});
  const ServerConfigSnapshot snapshot = config_.Snapshot();
  EXPECT_TRUE(snapshot.fetched);
  EXPECT_TRUE(snapshot.collect);
  EXPECT_EQ(snapshot.updateMode, 2);
  EXPECT_EQ(snapshot.downloadBase, "http://files.test/quenbar");
  EXPECT_EQ(snapshot.serverVersion, "1.0.10.2");
  EXPECT_EQ(areaCodes_, std::vector<std::string>{"0571"});
  EXPECT_TRUE(log_.Has("InitHttpRequest", server_.urls[0]));
  EXPECT_TRUE(log_.Has("InitData", server_.body));
  EXPECT_TRUE(log_.Has("Download server URL", "http://files.test/quenbar"));
  EXPECT_TRUE(log_.Has("Download server Version", "1.0.10.2"));
}

struct UpdateModeCase {
  const char* json;
  int32_t mode;
};

class UpdateMode : public ServerExchangeTest, public ::testing::WithParamInterface<UpdateModeCase> {};

// Text is read as its leading decimal digits, so "13abc" gives 13 and "007" gives 7. A sign, a
// leading space or no digits give 0, and a value past the 32-bit range stops at 2147483647.
TEST_P(UpdateMode, IsReadAsNumberOrText) {
  Answer(kHttpOk, GetParam().json);
  EXPECT_TRUE(exchange_.GetConfigFromServer());
  EXPECT_EQ(config_.Snapshot().updateMode, GetParam().mode);
  EXPECT_TRUE(config_.Snapshot().fetched);
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateMode,
                         ::testing::Values(UpdateModeCase{R"({"update": 2})", 2},
                                           UpdateModeCase{R"({"update": "2"})", 2},
                                           UpdateModeCase{R"({"update": "13abc"})", 13},
                                           UpdateModeCase{R"({"update": "abc"})", 0},
                                           UpdateModeCase{R"({"update": "+2"})", 0},
                                           UpdateModeCase{R"({"update": "-2"})", 0},
                                           UpdateModeCase{R"({"update": " 2"})", 0},
                                           UpdateModeCase{R"({"update": "007"})", 7},
                                           UpdateModeCase{R"({"update": "99999999999"})", 2147483647},
                                           UpdateModeCase{R"({"update": 1})", 1},
                                           UpdateModeCase{R"({})", 0}));

struct OddMemberCase {
  const char* what;
  const char* json;
  ServerConfigSnapshot expected;  // fetched is always true
  const char* areaCode;
};

class OddMember : public ServerExchangeTest, public ::testing::WithParamInterface<OddMemberCase> {};

TEST_P(OddMember, CountsAsMissingWhileTheRestApplies) {
  Answer(kHttpOk, GetParam().json);
  EXPECT_TRUE(exchange_.GetConfigFromServer());
  const ServerConfigSnapshot snapshot = config_.Snapshot();
  const ServerConfigSnapshot& expected = GetParam().expected;
  EXPECT_TRUE(snapshot.fetched);
  EXPECT_EQ(snapshot.collect, expected.collect);
  EXPECT_EQ(snapshot.updateMode, expected.updateMode);
  EXPECT_EQ(snapshot.downloadBase, expected.downloadBase);
  EXPECT_EQ(snapshot.serverVersion, expected.serverVersion);
  EXPECT_EQ(areaCodes_, std::vector<std::string>{GetParam().areaCode});
  EXPECT_TRUE(log_.Has("Download server URL", expected.downloadBase));
}

// Expected values are listed in this order: fetched, download base, server version, update mode,
// collect. A member of the wrong type, including a fraction for the mode, is read as missing. A
// non-text area code is still written, as an empty one.
INSTANTIATE_TEST_SUITE_P(
    Cases, OddMember,
    ::testing::Values(
        OddMemberCase{"url as a number", R"({"collect": true, "update": 2, "url": 5, "v": "1.0.10.2", "areacode": "0571"})",
                      {true, "", "1.0.10.2", 2, true}, "0571"},
        OddMemberCase{"update as a list",
                      R"({"collect": true, "update": [2], "url": "http://f.test/q", "v": "1.0.10.2", "areacode": "0571"})",
                      {true, "http://f.test/q", "1.0.10.2", 0, true}, "0571"},
        OddMemberCase{"update as a fraction", R"({"update": 2.5, "url": "http://f.test/q"})",
                      {true, "http://f.test/q", "", 0, false}, ""},
        OddMemberCase{"collect as text", R"({"collect": "yes", "update": 1, "url": "http://f.test/q"})",
                      {true, "http://f.test/q", "", 1, false}, ""},
        OddMemberCase{"v and areacode as objects", R"({"update": 1, "url": "http://f.test/q", "v": {}, "areacode": 571})",
                      {true, "http://f.test/q", "", 1, false}, ""},
        OddMemberCase{"every member odd", R"({"collect": [], "update": null, "url": true, "v": 1, "areacode": []})",
                      {true, "", "", 0, false}, ""}));

TEST_F(ServerExchangeTest, AnAnswerWithoutUrlStoresAnEmptyDownloadBaseAndAnEmptyAreaCode) {
  Answer(kHttpOk, R"({"update": 1, "v": "2.0.0.0"})");
  EXPECT_TRUE(exchange_.GetConfigFromServer());
  EXPECT_TRUE(config_.Snapshot().fetched);
  EXPECT_EQ(config_.Snapshot().downloadBase, "");
  EXPECT_EQ(areaCodes_, std::vector<std::string>{""});
}

// When the area code cannot be written, the mode and version are already stored. The download base
// still falls back to the default, the fetch counts as failed, and the download URL is not logged.
TEST_F(ServerExchangeTest, AKeyThatCannotBeOpenedGivesTheDefaultDownloadBase) {
  keyWritable_ = false;
  Answer(kHttpOk, R"({"update": 1, "url": "http://files.test/quenbar", "v": "2.0.0.0"})");
  EXPECT_TRUE(exchange_.GetConfigFromServer());
  const ServerConfigSnapshot snapshot = config_.Snapshot();
  EXPECT_FALSE(snapshot.fetched);
  EXPECT_EQ(snapshot.downloadBase, kEndpoints.defaultDownloadBase);
  EXPECT_EQ(snapshot.updateMode, 1);
  EXPECT_EQ(snapshot.serverVersion, "2.0.0.0");
  EXPECT_FALSE(log_.HasTag("Download server URL"));
}

// With an empty probe address no request is made, and the pre-command step refuses and logs its
// failure message.
TEST_F(ServerExchangeTest, AnEmptyProbeAddressRefusesTheCommandWithoutARequest) {
  const Endpoints noProbe = {kEndpoints.updateServerBase, kEndpoints.defaultDownloadBase, ""};
  ServerExchange exchange = MakeExchange(noProbe);
  EXPECT_FALSE(exchange.PreCommand());
  EXPECT_TRUE(server_.urls.empty());
  EXPECT_TRUE(log_.Has("MSG", "GetConfigFromServer Failed in DoCmd."));
}

TEST_F(ServerExchangeTest, ThePreCommandStepFetchesOnlyWhileNotFetched) {
  Answer(kHttpOk, R"({"collect": false, "update": 1})");
  EXPECT_TRUE(exchange_.PreCommand());
  EXPECT_TRUE(log_.Has("MSG", "GetConfigFromServer Success in DoCmd."));
  EXPECT_TRUE(exchange_.PreCommand());
  EXPECT_EQ(server_.urls.size(), 1u);

  // A failed relay clears the fetched flag, so the next pre-command step fetches again. The URLs
  // are therefore config, result, config.
  Answer(kHttpError, "");
  exchange_.OnResultData("r");
  EXPECT_FALSE(config_.IsFetched());
  EXPECT_TRUE(exchange_.PreCommand());
  EXPECT_EQ(server_.urls.size(), 3u);
  EXPECT_EQ(server_.urls[2].find(kConfigPath), std::string(kEndpoints.updateServerBase).size());
}

TEST_F(ServerExchangeTest, AFailedRequestLogsAndClearsTheFetchedFlag) {
  config_.SetFetched(true);
  Answer(kHttpTimeout, "");
  std::string response = "old";
  // A failed request empties the response even though it held text before, clears the fetched flag
  // and logs a fixed message with no tag.
  EXPECT_FALSE(exchange_.HTTPRequest(kTimePath, "", &response, false, false));
  EXPECT_EQ(response, "");
  EXPECT_FALSE(config_.IsFetched());
  EXPECT_TRUE(log_.Has("(none)", "\xC9\xCF\xCB\xCD\xCA\xFD\xBE\xDD\xCA\xA7\xB0\xDC"));
}

TEST_F(ServerExchangeTest, ARequestSendsItsPayloadHexEncodedOrAsItIs) {
  Answer(kHttpOk, "answer");
  std::string response;
  // With the fourth argument set, the payload goes as upper-case hex ("a.1" becomes 612E31). With
  // both flags unset it goes as it is, and with the fifth set it goes sealed.
  EXPECT_TRUE(exchange_.HTTPRequest(kTimePath, "a.1", &response, true, false));
  EXPECT_EQ(response, "answer");
  EXPECT_TRUE(exchange_.HTTPRequest(kTimePath, "a.1", &response, false, false));
  EXPECT_TRUE(exchange_.HTTPRequest(kTimePath, "abc", &response, false, true));
  const std::string base = std::string(kEndpoints.updateServerBase) + kTimePath;
  EXPECT_EQ(server_.urls, (std::vector<std::string>{base + "612E31", base + "a.1", base + "SEALED3"}));
  EXPECT_TRUE(log_.Has("HTTPRequest", "abc"));
  // A successful request logs its own fixed untagged message, different from the failure one.
  EXPECT_TRUE(log_.Has("(none)", "\xC9\xCF\xCB\xCD\xCA\xFD\xBE\xDD\xB3\xC9\xB9\xA6"));
}

TEST_F(ServerExchangeTest, ASealingFailureSendsNothingAndKeepsTheFlag) {
  config_.SetFetched(true);
  sealWorks_ = false;
  std::string response;
  // Sealing fails before any request is made, so the fetched flag stays set and the single log
  // line is the only trace.
  EXPECT_FALSE(exchange_.HTTPRequest(kResultPath, "r", &response, false, true));
  EXPECT_TRUE(server_.urls.empty());
  EXPECT_TRUE(config_.IsFetched());
  EXPECT_EQ(log_.lines.size(), 1u);
}

TEST_F(ServerExchangeTest, CollectDataIsRelayedOnlyWhenTheCollectFlagIsSet) {
  Answer(kHttpOk, R"({"collect": false})");
  exchange_.GetConfigFromServer();
  // With collect false the data is not sent, though the start of the command is still logged.
  exchange_.OnCollectData("c");
  EXPECT_EQ(server_.urls.size(), 1u);
  EXPECT_TRUE(log_.Has("DoCmd", "begin CollectDataCmd"));

  Answer(kHttpOk, R"({"collect": true})");
  exchange_.GetConfigFromServer();
  exchange_.OnCollectData("c");
  // The URLs are config, config, then the collect upload, sealed from one byte.
  ASSERT_EQ(server_.urls.size(), 3u);
  EXPECT_EQ(server_.urls[2], std::string(kEndpoints.updateServerBase) + kCollectPath + "SEALED1");
}

TEST_F(ServerExchangeTest, ResultDataIsAlwaysRelayed) {
  // Result data goes out even before any configuration is fetched, and even when it is empty.
  exchange_.OnResultData("");
  ASSERT_EQ(server_.urls.size(), 1u);
  EXPECT_EQ(server_.urls[0], std::string(kEndpoints.updateServerBase) + kResultPath + "SEALED0");
  EXPECT_TRUE(log_.Has("DoCmd", "begin CollectResultCmd"));
}

class DispatcherTest : public ::testing::Test {
 protected:
  // The pre-command step counts its calls and answers allow_, so tests can make it refuse
  // commands.
  DispatcherTest()
      : dispatcher_(log_, [this] {
          ++preCommands_;
          return allow_;
        }) {
    for (const char* name : {"CheckNewVersionCmd", "CollectData", "TimeCmd"}) {
      // The parentheses make ":" + data a std::string first. Writing name + ":" alone would add
      // two pointers, which does not compile.
      dispatcher_.SetHandler(name, [this, name](const std::string& data) { ran_.push_back(name + (":" + data)); });
    }
  }

  RecordingLog log_;
  bool allow_ = true;
  int preCommands_ = 0;
  std::vector<std::string> ran_;
  CommandDispatcher dispatcher_;
};

TEST_F(DispatcherTest, LogsThenRunsThePreCommandStepThenTheHandler) {
  EXPECT_TRUE(dispatcher_.DoCmd("TimeCmd", "d"));
  EXPECT_EQ(ran_, std::vector<std::string>{"TimeCmd:d"});
  EXPECT_EQ(preCommands_, 1);
  // One line holds the command name under DoCmd and one holds the data under strData.
  ASSERT_EQ(log_.lines.size(), 2u);
  EXPECT_TRUE(log_.Has("DoCmd", "TimeCmd"));
  EXPECT_TRUE(log_.Has("strData", "d"));
}

TEST_F(DispatcherTest, ARefusedCommandRunsNoHandler) {
  allow_ = false;
  EXPECT_FALSE(dispatcher_.DoCmd("TimeCmd", "d"));
  EXPECT_TRUE(ran_.empty());
}

// Handler names match case-sensitively. A command with no handler still runs the pre-command step,
// logs its two lines and returns true.
TEST_F(DispatcherTest, CommandsWithoutAHandlerOrInOtherCaseOnlyLog) {
  EXPECT_TRUE(dispatcher_.DoCmd("timecmd", ""));
  EXPECT_TRUE(dispatcher_.DoCmd("DownLoadFileCmd", "f"));
  EXPECT_TRUE(ran_.empty());
  EXPECT_EQ(preCommands_, 2);
  EXPECT_EQ(log_.lines.size(), 4u);
}

}  // namespace
}  // namespace ostrel
