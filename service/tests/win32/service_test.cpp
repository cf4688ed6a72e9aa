// Ostrel (its loopback build) registered with Marrick.exe, run by Wine's
// service manager, taking commands from the assistant stand-in and talking
// to the reference update server. The service is started once for the
// suite; each test brings the shared configuration into the state it needs.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "common/win/unique_handle.h"
#include "envelope/quillon.h"
#include "service/log_format.h"
#include "service/log_reader/log_decoder.h"
#include "service/pipe_message.h"
#include "service/service_log_win32.h"
#include "service/service_names.h"
#include "service/tests/win32/service_driver.h"
#include "service/tests/win32/wine_test_support.h"
#include "testing/win32/process_runner.h"

namespace ostrel_test {
namespace {

using zel_testing::ProcessResult;
using zel_testing::Quoted;
using zel_testing::RunProcess;
using zel_testing::ThisProgramDirectory;

constexpr char kProbeHex[] = "3132372E302E302E31";  // "127.0.0.1"
constexpr char kUploadFailed[] = "\xC9\xCF\xCB\xCD\xCA\xFD\xBE\xDD\xCA\xA7\xB0\xDC";
constexpr char kUploadSucceeded[] = "\xC9\xCF\xCB\xCD\xCA\xFD\xBE\xDD\xB3\xC9\xB9\xA6";
constexpr char kFetchSucceeded[] = "GetConfigFromServer Success in DoCmd.";
constexpr DWORD kLineTimeoutMs = 20000;
// A log that the start-up rotation deletes: with the marker it reaches 2 MiB.
constexpr size_t kRotatedSize = 2097143;
constexpr size_t kKeptSize = 2097142;

bool HasTag(const std::vector<std::string>& lines, size_t from, const std::string& tag) {
  return std::any_of(lines.begin() + std::min(from, lines.size()), lines.end(),
                     [&](const std::string& l) { return Body(l).compare(0, tag.size() + 3, tag + "== ") == 0; });
}

// Waits until the message or the alternative appears (tag "MSG"); true
// when the message came.
bool WaitForEither(size_t from, const char* tag, const std::string& message, const std::string& alternative) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < kLineTimeoutMs) {
    const std::vector<std::string> lines = LogLines();
    if (CountLines(lines, from, tag, message) > 0) return true;
    if (CountLines(lines, from, tag, alternative) > 0) return false;
    Sleep(100);
  }
  return false;
}

void SendRaw(const std::string& text) {
  ProcessResult sent = RunProgram("assistant_peer.exe", "--raw " + Quoted(text));
  ASSERT_EQ(sent.exitCode, 0u) << text;
}

// Opens the service pipe as a client, retrying while it is busy as the
// peers do.
zel::UniqueHandle ConnectToThePipe() {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < kLineTimeoutMs) {
    zel::UniqueHandle pipe(
        CreateFileA(ostrel::ServicePipeName().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (pipe) return pipe;
    Sleep(50);
  }
  return zel::UniqueHandle();
}

// The index of the first line from `from` on with that tag and message.
size_t IndexOf(const std::vector<std::string>& lines, size_t from, const std::string& tag,
               const std::string& message) {
  for (size_t i = from; i < lines.size(); ++i) {
    if (Body(lines[i]) == Expected(tag, message)) return i;
  }
  return lines.size();
}

size_t CountRequests(const std::string& pathPrefix) {
  size_t count = 0;
  for (const RecordedRequest& r : ServerRequests()) count += r.path.compare(0, pathPrefix.size(), pathPrefix) == 0;
  return count;
}

std::string OpenEnvelope(const std::string& envelope) {
  uint8_t key[32];
  uint32_t keyLength = sizeof key;
  if (getAsymmetricalPrivateKey(key, &keyLength, QUILLON_KEY_TYPE_SM2) != 0) return "(no key)";
  std::string data(envelope.size() + 1, '\0');
  uint32_t length = static_cast<uint32_t>(data.size());
  if (gmEnvelopeUnpacked(key, keyLength, envelope.data(), static_cast<uint32_t>(envelope.size()),
                         reinterpret_cast<uint8_t*>(&data[0]), &length) != 0) {
    return "(does not open)";
  }
  data.resize(length);
  return data;
}

// The data of the first request with that path prefix; with `opensTo`, of
// the first whose envelope opens to that text.
std::string FindRequestData(const std::string& pathPrefix, const char* opensTo = nullptr) {
  for (const RecordedRequest& r : ServerRequests()) {
    if (r.path.compare(0, pathPrefix.size(), pathPrefix) != 0) continue;
    const std::string data = r.path.substr(pathPrefix.size());
    if (!opensTo || OpenEnvelope(data) == opensTo) return data;
  }
  return "(none)";
}

zel::UniqueRegKey CreateSettingsKey() {
  zel::UniqueRegKey key;
  RegCreateKeyExA(HKEY_LOCAL_MACHINE, ostrel::SettingsKeyPath().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                  key.Receive(), nullptr);
  return key;
}

std::string AreaCodeInRegistry() {
  zel::UniqueRegKey key = CreateSettingsKey();
  char buffer[64] = {};
  DWORD size = sizeof buffer - 1;
  if (RegQueryValueExA(key.Get(), "AreaCode", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size)) {
    return "(missing)";
  }
  return std::string(buffer);  // Wine may store a terminator of its own
}

const std::string kConfigRequest = "/quenbar/server?reqtype=1&data=";
const std::string kCollectRequest = "/quenbar/server?reqtype=2&data=";
const std::string kResultRequest = "/quenbar/server?reqtype=3&data=";

class OstrelService : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    RunProgram("Marrick.exe", "-d");
    serviceWasGone_ = WaitUntilServiceIsGone();
    CreateSettingsKey();
    WriteWholeFile(LogPath(), std::string(kRotatedSize, 'x'));
    SetServerAnswers("{}");
    ClearServerRequests();
    installed_ = RunProgram("Marrick.exe", "-i " + Quoted(LoopbackProgram()));
  }

  static void TearDownTestSuite() {
    RunProgram("Marrick.exe", "-d");
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, ostrel::SettingsKeyPath().c_str());
  }

 protected:
  void SetUp() override {
    ASSERT_TRUE(serviceWasGone_) << "the previous service did not go away";
    ASSERT_EQ(installed_.exitCode, 0u) << installed_.output;
    ASSERT_EQ(installed_.output, "") << "the service was not newly registered";
    ASSERT_TRUE(WaitForLine(0, "MSG", "Service started."));
  }

  // Clears the fetched flag the way the service does: a failed relay. The
  // relay meets an endless answer, which always fails (a reset connection
  // is now and then read by Wine as an empty answer).
  void ForgetConfiguration() {
    SetServerAnswers(R"({"3": {"action": "endless"}})");
    const size_t from = LogLines().size();
    Send(ostrel::kResultData, "forget");
    ASSERT_TRUE(WaitForEither(from, "MSG", kUploadFailed, kUploadSucceeded)) << "the relay did not fail";
  }

  // A fresh fetch with the given answer to request type 1; returns the
  // index of the first log line of the command that fetched.
  size_t FetchWith(const std::string& answer) {
    ForgetConfiguration();
    SetServerAnswers(R"({"1": {"json": )" + answer + "}}");
    ClearServerRequests();
    const size_t from = LogLines().size();
    Send(ostrel::kResultData, "fetch");
    EXPECT_TRUE(WaitForLine(from, "MSG", kFetchSucceeded));
    EXPECT_TRUE(WaitForLine(from, "MSG", kUploadSucceeded));
    return from;
  }

  // Sends a relay command and returns once its upload has been logged; the
  // commands sent before it have ended by then.
  void Relay(const char* command, const std::string& data) {
    const size_t mark = LogLines().size();
    Send(command, data);
    ASSERT_TRUE(WaitForLine(mark, "MSG", kUploadSucceeded));
  }

  static ProcessResult installed_;
  static bool serviceWasGone_;
};

ProcessResult OstrelService::installed_;
bool OstrelService::serviceWasGone_ = false;

TEST_F(OstrelService, RunsUnderTheServiceManagerWithAFreshLogAfterRotation) {
  zel::UniqueServiceHandle service = OpenTheService();
  ASSERT_TRUE(service);
  const SERVICE_STATUS_PROCESS status = StatusOf(service.Get());
  EXPECT_EQ(status.dwCurrentState, DWORD{SERVICE_RUNNING});
  EXPECT_EQ(status.dwControlsAccepted, DWORD{SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN});

  const ostrel::DecodedLog log = ostrel::DecodeLog(ReadWholeFile(LogPath()));
  EXPECT_TRUE(log.complete) << log.problem;
  ASSERT_FALSE(log.segments.empty());
  EXPECT_EQ(log.segments[0].offset, 0u);
  EXPECT_EQ(Body(ostrel::LogLines(log)[0]), Expected("MSG", "Service started."));
}

TEST_F(OstrelService, FetchesItsConfigurationBeforeTheFirstCommandAndNotWhileFetched) {
  const size_t from = FetchWith(
      R"({"collect": false, "update": "2", "url": "http://files.test/quenbar", "v": "1.0.10.2", "areacode": "0571"})");
  std::vector<std::string> lines = LogLines();
  EXPECT_EQ(CountLines(lines, from, "InitHttpRequest", HttpsBase() + kConfigRequest + kProbeHex), 1u);
  EXPECT_EQ(CountLines(lines, from, "Download server URL", "http://files.test/quenbar"), 1u);
  EXPECT_EQ(CountLines(lines, from, "Download server Version", "1.0.10.2"), 1u);
  EXPECT_EQ(AreaCodeInRegistry(), "0571");
  ASSERT_EQ(ServerRequests().size(), 2u);
  EXPECT_EQ(ServerRequests()[0].scheme, "https");
  EXPECT_EQ(ServerRequests()[0].path, kConfigRequest + kProbeHex);

  Send(ostrel::kTimeCmd, "any data");
  Relay(ostrel::kResultData, "again");
  EXPECT_EQ(CountRequests(kConfigRequest), 1u);
  lines = LogLines();
  EXPECT_EQ(CountLines(lines, from, "DoCmd", ostrel::kTimeCmd), 1u);
  EXPECT_EQ(CountLines(lines, from, "strData", "any data"), 1u);
}

TEST_F(OstrelService, RefetchesAfterAFailedRelay) {
  FetchWith(R"({"update": 1, "url": "http://files.test/quenbar"})");
  ForgetConfiguration();
  SetServerAnswers("{}");
  ClearServerRequests();
  const size_t from = LogLines().size();
  Relay(ostrel::kResultData, "after failure");
  EXPECT_EQ(CountLines(LogLines(), from, "MSG", kFetchSucceeded), 1u);
  EXPECT_EQ(CountRequests(kConfigRequest), 1u);
}

struct FailedFetchCase {
  const char* what;
  const char* answer;
  const char* logTag;  // a line the failure leaves, or null
};

class FailedFetch : public OstrelService, public ::testing::WithParamInterface<FailedFetchCase> {};

TEST_P(FailedFetch, KeepsTheFlagClearSoEveryCommandFetchesAgain) {
  ForgetConfiguration();
  SetServerAnswers(R"({"1": )" + std::string(GetParam().answer) + "}");
  ClearServerRequests();
  const size_t from = LogLines().size();
  Relay(ostrel::kResultData, "one");
  Relay(ostrel::kResultData, "two");
  const std::vector<std::string> lines = LogLines();
  EXPECT_EQ(CountLines(lines, from, "MSG", kFetchSucceeded), 2u);
  EXPECT_EQ(CountRequests(kConfigRequest), 2u);
  EXPECT_FALSE(HasTag(lines, from, "InitData"));
  EXPECT_FALSE(HasTag(lines, from, "Download server URL"));
  if (GetParam().logTag) {
    EXPECT_TRUE(HasTag(lines, from, GetParam().logTag));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedFetch,
    ::testing::Values(FailedFetchCase{"network error", R"({"action": "drop"})", nullptr},
                      FailedFetchCase{"500 page", R"({"status": 500, "body": "<html>Server Error</html>"})", nullptr},
                      FailedFetchCase{"not JSON", R"({"status": 200, "body": "update=2"})", nullptr},
                      FailedFetchCase{"not an object", R"({"json": [1, 2]})", nullptr}));

TEST_F(OstrelService, AnAnswerWithoutUrlStillCountsAsFetched) {
  const size_t from = FetchWith(R"({"update": 1, "v": "1.0.0.1", "areacode": "021"})");
  Relay(ostrel::kResultData, "again");
  const std::vector<std::string> lines = LogLines();
  EXPECT_EQ(CountLines(lines, from, "Download server URL", ""), 1u);
  EXPECT_EQ(CountRequests(kConfigRequest), 1u);
  EXPECT_EQ(AreaCodeInRegistry(), "021");
}

TEST_F(OstrelService, AKeyThatCannotBeOpenedLeavesTheConfigurationNotFetched) {
  ForgetConfiguration();
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, ostrel::SettingsKeyPath().c_str());
  SetServerAnswers(R"({"1": {"json": {"update": 1, "url": "http://files.test/quenbar", "areacode": "0571"}}})");
  ClearServerRequests();
  const size_t from = LogLines().size();
  Relay(ostrel::kResultData, "one");
  Relay(ostrel::kResultData, "two");
  CreateSettingsKey();
  const std::vector<std::string> lines = LogLines();
  EXPECT_EQ(CountLines(lines, from, "MSG", kFetchSucceeded), 2u);
  EXPECT_TRUE(HasTag(lines, from, "InitData"));
  EXPECT_FALSE(HasTag(lines, from, "Download server URL"));
  EXPECT_EQ(CountRequests(kConfigRequest), 2u);
}

TEST_F(OstrelService, RelaysCollectedDataOnlyWhenTheServerAsksForIt) {
  size_t from = FetchWith(R"({"collect": false, "update": 1})");
  ClearServerRequests();
  Send(ostrel::kCollectData, "not relayed");
  Relay(ostrel::kResultData, "relayed");
  EXPECT_EQ(CountLines(LogLines(), from, "DoCmd", "begin CollectDataCmd"), 1u);
  EXPECT_EQ(CountRequests(kCollectRequest), 0u);
  // Wine's WinINet now and then sends a request twice, so an earlier relay
  // may be recorded late: the relay is looked for among all of them.
  EXPECT_EQ(OpenEnvelope(FindRequestData(kResultRequest, "relayed")), "relayed");

  from = FetchWith(R"({"collect": true, "update": 1})");
  ClearServerRequests();
  Relay(ostrel::kCollectData, "account=42&amount=1.00");
  EXPECT_EQ(CountLines(LogLines(), from, "HTTPRequest", "account=42&amount=1.00"), 1u);
  EXPECT_EQ(OpenEnvelope(FindRequestData(kCollectRequest)), "account=42&amount=1.00");
}

TEST_F(OstrelService, ResultDataWithoutDataSendsAnEnvelopeOfNothing) {
  const size_t from = FetchWith(R"({"collect": false, "update": 0})");
  ClearServerRequests();
  Relay(ostrel::kResultData, "");
  EXPECT_EQ(CountLines(LogLines(), from, "DoCmd", "begin CollectResultCmd"), 2u);
  const std::string envelope = FindRequestData(kResultRequest);
  EXPECT_GT(envelope.size(), 100u);
  EXPECT_EQ(OpenEnvelope(envelope), "");
}

TEST_F(OstrelService, TakesPipeMessagesAsThePeersWriteThem) {
  const size_t from = FetchWith(R"({"update": 1})");
  SendRaw("short");
  SendRaw("ZEL_ServiceNoSeparator|");
  SendRaw("ZEL_Ser||ceTimeCmd||a||b");
  SendRaw("xxxxxxxxxxxtimecmd||lower");
  Relay(ostrel::kResultData, "last");
  const std::vector<std::string> lines = LogLines();
  EXPECT_EQ(CountLines(lines, from, "BadPipeMessage", "short"), 1u);
  EXPECT_EQ(CountLines(lines, from, "BadPipeMessage", "ZEL_ServiceNoSeparator|"), 1u);
  EXPECT_EQ(CountLines(lines, from, "strData", "a||b"), 1u);
  EXPECT_EQ(CountLines(lines, from, "DoCmd", "timecmd"), 1u);
  EXPECT_EQ(CountLines(lines, from, "strData", "lower"), 1u);
}

TEST_F(OstrelService, AClientThatWritesNothingIsDisconnectedAndTheNextOneServed) {
  const size_t from = FetchWith(R"({"update": 1})");
  zel::UniqueHandle silent = ConnectToThePipe();
  ASSERT_TRUE(silent);
  // The peer retries while the silent client holds the one instance; the
  // relay must still be logged within the usual wait.
  Relay(ostrel::kResultData, "after the silent client");
  const std::vector<std::string> lines = LogLines();
  const size_t dropped = IndexOf(lines, from, "PipeClientSilent", "a client wrote nothing within 5000 ms");
  const size_t relayed = IndexOf(lines, from, "strData", "after the silent client");
  ASSERT_LT(dropped, lines.size());
  ASSERT_LT(relayed, lines.size());
  EXPECT_LT(dropped, relayed);
}

// A message of `size` bytes relaying `fill` characters.
std::string MessageOfSize(size_t size, char fill) {
  const size_t frame = ostrel::ServiceCommandMessage(ostrel::kResultData, "").size();
  return ostrel::ServiceCommandMessage(ostrel::kResultData, std::string(size - frame, fill));
}

TEST_F(OstrelService, AMessageUpToTheReadLimitRunsALongerOneIsDroppedNotRunTruncated) {
  const size_t from = FetchWith(R"({"update": 1})");
  const std::string fits = MessageOfSize(ostrel::kPipeReadLimit, 'k');
  const std::string tooLong = MessageOfSize(2000, 'd');
  ASSERT_EQ(tooLong.size(), 2000u);
  EXPECT_TRUE(RunProgram("assistant_peer.exe", "--raw " + Quoted(tooLong)).finished);
  const std::string fitsData = fits.substr(fits.find("||") + 2);
  SendRaw(fits);
  ASSERT_TRUE(WaitForLine(from, "strData", fitsData));
  ASSERT_TRUE(WaitForLine(from, "MSG", kUploadSucceeded, 2));  // the fetch's relay and this one
  Relay(ostrel::kResultData, "after the long message");
  const std::vector<std::string> lines = LogLines();
  EXPECT_EQ(CountLines(lines, from, "PipeMessageTooLong", "a message longer than 1024 bytes was dropped"), 1u);
  // The fetch, the message that fits and the last relay.
  EXPECT_EQ(CountLines(lines, from, "DoCmd", ostrel::kResultData), 3u);
  EXPECT_EQ(CountLines(lines, from, "strData", fitsData), 1u);
  EXPECT_EQ(CountLines(lines, from, "strData", "after the long message"), 1u);
  EXPECT_TRUE(std::none_of(lines.begin() + std::min(from, lines.size()), lines.end(), [](const std::string& l) {
    return Body(l).compare(0, 12, "strData== dd") == 0;
  }));
}

TEST_F(OstrelService, LineBreaksInPipeDataShowAsEscapesAndForgeNoLine) {
  const size_t from = FetchWith(R"({"update": 1})");
  const std::string forged = "x\r\n2013-04-02 09:15:07 ==MSG== forged";
  {
    zel::UniqueHandle client = ConnectToThePipe();
    ASSERT_TRUE(client);
    const std::string message = ostrel::ServiceCommandMessage(ostrel::kResultData, forged);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(client.Get(), message.data(), static_cast<DWORD>(message.size()), &written, nullptr));
  }
  ASSERT_TRUE(WaitForLine(from, "strData", "x\\r\\n2013-04-02 09:15:07 ==MSG== forged"));
  EXPECT_EQ(CountLines(LogLines(), from, "MSG", "forged"), 0u);
  const ProcessResult reader = RunProgram("zel_log_reader.exe", Quoted(LogPath()));
  EXPECT_TRUE(reader.finished);
  EXPECT_NE(reader.output.find("==strData== x\\r\\n2013-04-02 09:15:07 ==MSG== forged\r\n"), std::string::npos);
  EXPECT_EQ(reader.output.find("\r\n2013-04-02 09:15:07 ==MSG== forged"), std::string::npos);
}

TEST_F(OstrelService, EveryLineReadsBackAsOneStreamPerSegment) {
  const ostrel::DecodedLog log = ostrel::DecodeLog(ReadWholeFile(LogPath()));
  EXPECT_TRUE(log.complete) << log.problem << " at " << log.stopOffset;
  EXPECT_EQ(log.segments.size(), 1u);
}

// Last: stopping ends the suite's service.
TEST_F(OstrelService, AnswersStopAtOnceAndKeepsALogBelowTheRotationSize) {
  zel::UniqueServiceHandle service = OpenTheService();
  ASSERT_TRUE(service);
  zel::UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, StatusOf(service.Get()).dwProcessId));
  SERVICE_STATUS status = {};
  ASSERT_TRUE(ControlService(service.Get(), SERVICE_CONTROL_INTERROGATE, &status));
  EXPECT_EQ(status.dwCurrentState, DWORD{SERVICE_RUNNING});
  ASSERT_TRUE(ControlService(service.Get(), SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(status.dwCurrentState, DWORD{SERVICE_STOPPED});
  ASSERT_TRUE(process);
  EXPECT_EQ(WaitForSingleObject(process.Get(), 10000), WAIT_OBJECT_0);

  WriteWholeFile(LogPath(), std::string(kKeptSize, 'x'));
  ASSERT_TRUE(StartServiceA(service.Get(), 0, nullptr));
  ASSERT_TRUE(WaitForState(service.Get(), SERVICE_RUNNING));
  const DWORD start = GetTickCount();
  std::string bytes;
  while (GetTickCount() - start < kLineTimeoutMs) {
    bytes = ReadWholeFile(LogPath());
    if (bytes.size() > kKeptSize + ostrel::kLogMarkerSize) break;
    Sleep(100);
  }
  ASSERT_GT(bytes.size(), kKeptSize + ostrel::kLogMarkerSize);
  EXPECT_EQ(bytes.substr(0, kKeptSize), std::string(kKeptSize, 'x'));
  const ostrel::DecodedLog tail = ostrel::DecodeLog(bytes.substr(kKeptSize));
  EXPECT_TRUE(tail.complete);
  ASSERT_EQ(tail.segments.size(), 1u);
  EXPECT_EQ(Body(ostrel::LogLines(tail)[0]), Expected("MSG", "Service started."));
}

TEST(OstrelLog, KeepsTheLinesOfSeveralThreadsInOrderUnderTheNamedMutex) {
  ostrel::ServiceLog& log = ostrel::TheServiceLog();
  DeleteFileA(log.path().c_str());
  log.LogStart();
  constexpr int kThreads = 4;
  constexpr int kLines = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&log, t] {
      for (int i = 0; i < kLines; ++i) log.LogWrite(std::to_string(i), ("T" + std::to_string(t)).c_str());
    });
  }
  for (auto& thread : threads) thread.join();
  const ostrel::DecodedLog decoded = ostrel::DecodeLog(ReadWholeFile(log.path()));
  ASSERT_TRUE(decoded.complete);
  int next[kThreads] = {};
  for (const std::string& line : ostrel::LogLines(decoded)) {
    const int t = line[23] - '0';
    ASSERT_EQ(line.substr(24), "== " + std::to_string(next[t])) << line;
    ++next[t];
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kLines);
  DeleteFileA(log.path().c_str());
}

TEST(OstrelLog, AFileHeldOpenElsewhereIsNotTakenForAMissingOne) {
  ostrel::ServiceLog& log = ostrel::TheServiceLog();
  DeleteFileA(log.path().c_str());
  log.LogStart();
  log.LogWrite("before", "MSG");
  {
    zel::UniqueHandle held(CreateFileA(log.path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    log.LogWrite("while held", "MSG");  // cannot be written: lost, the stream unchanged
  }
  log.LogWrite("after", "MSG");
  const ostrel::DecodedLog decoded = ostrel::DecodeLog(ReadWholeFile(log.path()));
  EXPECT_TRUE(decoded.complete) << decoded.problem;
  EXPECT_EQ(decoded.segments.size(), 1u);
  const std::vector<std::string> lines = ostrel::LogLines(decoded);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Body(lines[0]), Expected("MSG", "before"));
  EXPECT_EQ(Body(lines[1]), Expected("MSG", "after"));
  DeleteFileA(log.path().c_str());
}

TEST(OstrelLog, TheReaderPrintsThePlainLinesAndSaysWhereADamagedFileStops) {
  ostrel::ServiceLog& log = ostrel::TheServiceLog();
  DeleteFileA(log.path().c_str());
  log.LogStart();
  log.LogWrite("first", "MSG");
  log.LogWrite("second", nullptr);
  const std::string bytes = ReadWholeFile(log.path());
  const ostrel::DecodedLog decoded = ostrel::DecodeLog(bytes);
  ASSERT_EQ(decoded.segments.size(), 1u);

  ProcessResult whole = RunProgram("zel_log_reader.exe", Quoted(log.path()));
  EXPECT_EQ(whole.exitCode, 0u);
  EXPECT_EQ(whole.output, decoded.segments[0].plainText);

  WriteWholeFile(log.path(), bytes.substr(0, bytes.size() - 4));
  ProcessResult cut = RunProgram("zel_log_reader.exe", Quoted(log.path()));
  EXPECT_EQ(cut.exitCode, 2u);
  const std::string firstLine = Body(ostrel::LogLines(decoded)[0]);
  EXPECT_NE(cut.output.find(firstLine + "\r\n"), std::string::npos) << cut.output;
  EXPECT_EQ(cut.output.find("second"), std::string::npos);
  const size_t stop = ostrel::kLogMarkerSize + ostrel::LogLines(decoded)[0].size() + 2;
  EXPECT_NE(cut.output.find("stopped at offset " + std::to_string(stop) + ": the last line is incomplete"),
            std::string::npos)
      << cut.output;
  DeleteFileA(log.path().c_str());
}

TEST(OstrelLog, TheReaderSkipsADamagedSegmentSaysSoAndReadsOn) {
  ostrel::ServiceLog& log = ostrel::TheServiceLog();
  DeleteFileA(log.path().c_str());
  log.LogStart();
  log.LogWrite("first start", "MSG");
  const size_t second = ReadWholeFile(log.path()).size();
  log.LogStart();
  log.LogWrite("second start", "MSG");
  const size_t third = ReadWholeFile(log.path()).size();
  log.LogStart();
  log.LogWrite("third start", "MSG");
  std::string bytes = ReadWholeFile(log.path());
  bytes[second + ostrel::kLogMarkerSize] ^= 0x21;
  WriteWholeFile(log.path(), bytes);

  ProcessResult read = RunProgram("zel_log_reader.exe", Quoted(log.path()));
  EXPECT_EQ(read.exitCode, 2u);
  const size_t first = read.output.find("==MSG== first start\r\n");
  const size_t skipped = read.output.find("skipped " + std::to_string(third - second - ostrel::kLogMarkerSize) +
                                          " bytes at offset " + std::to_string(second + ostrel::kLogMarkerSize) +
                                          ": the segment does not decipher to log lines");
  const size_t last = read.output.find("==MSG== third start\r\n");
  EXPECT_LT(first, skipped) << read.output;
  EXPECT_LT(skipped, last) << read.output;
  EXPECT_NE(last, std::string::npos) << read.output;
  EXPECT_EQ(read.output.find("second start"), std::string::npos);
  DeleteFileA(log.path().c_str());
}

}  // namespace
}  // namespace ostrel_test
