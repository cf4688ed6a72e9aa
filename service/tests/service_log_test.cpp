#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service/log_reader/log_decoder.h"
#include "service/service_log.h"

namespace ostrel {
namespace {

const LocalTime kNoon{2013, 4, 2, 9, 15, 7};

class TestEnvironment : public LogEnvironment {
 public:
  bool Lock() override {
    if (refuseLock) return false;
    mutex_.lock();
    return true;
  }
  void Unlock() override { mutex_.unlock(); }
  LocalTime Now() override { return kNoon; }
  void DebugOutput(const char* text) override { debugLines.push_back(text); }

  bool refuseLock = false;
  std::vector<std::string> debugLines;

 private:
  std::mutex mutex_;
};

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
}

class ServiceLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) {
      if (c == '/') c = '_';  // parameterised names hold a slash
    }
    path_ = ::testing::TempDir() + "ostrel_log_" + name + ".log";
    std::remove(path_.c_str());
  }
  void TearDown() override { std::remove(path_.c_str()); }

  DecodedLog Decoded() const { return DecodeLog(ReadFile(path_)); }

  std::string path_;
  TestEnvironment environment_;
};

struct LineCase {
  const char* tag;
  const char* expected;
};

class LogLineFormat : public ::testing::TestWithParam<LineCase> {};

TEST_P(LogLineFormat, PutsTheTagBetweenTimestampAndMessage) {
  EXPECT_EQ(FormatLogLine(kNoon, "Service started.", GetParam().tag), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LogLineFormat,
                         ::testing::Values(LineCase{"MSG", "2013-04-02 09:15:07 ==MSG== Service started.\r\n"},
                                           LineCase{nullptr, "2013-04-02 09:15:07 ==MSG== Service started.\r\n"},
                                           LineCase{"", "2013-04-02 09:15:07 ==== Service started.\r\n"},
                                           LineCase{"DoCmd", "2013-04-02 09:15:07 ==DoCmd== Service started.\r\n"}));

TEST_F(ServiceLogTest, LinesAfterAMarkerFormOneKeyStream) {
  ServiceLog log(path_, environment_);
  log.LogStart();
  log.LogWrite("first", "MSG");
  log.LogWrite("second", "MSG");
  const std::string bytes = ReadFile(path_);
  ASSERT_EQ(bytes.compare(0, kLogMarkerSize, kLogMarker), 0);
  const std::string first = FormatLogLine(kNoon, "first", "MSG");
  const std::string second = FormatLogLine(kNoon, "second", "MSG");
  ASSERT_EQ(bytes.size(), kLogMarkerSize + first.size() + second.size());

  const DecodedLog decoded = DecodeLog(bytes);
  EXPECT_TRUE(decoded.complete);
  ASSERT_EQ(decoded.segments.size(), 1u);
  EXPECT_EQ(decoded.segments[0].plainText, first + second);

  // The second line alone, from a fresh key schedule, is garbage.
  std::string alone = bytes.substr(kLogMarkerSize + first.size());
  LogCipher fresh;
  fresh.Restart();
  fresh.Apply(reinterpret_cast<uint8_t*>(&alone[0]), alone.size());
  EXPECT_NE(alone, second);
}

struct RotationCase {
  long sizeBefore;
  bool deleted;
};

class LogRotation : public ServiceLogTest, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(LogRotation, DeletesOnlyFilesThatReachTwoMebibytesWithTheMarker) {
  WriteFile(path_, std::string(GetParam().sizeBefore, 'x'));
  ServiceLog log(path_, environment_);
  log.LogStart();
  log.LogRotate();
  const std::string after = ReadFile(path_);
  if (!GetParam().deleted) {
    EXPECT_EQ(after.size(), static_cast<size_t>(GetParam().sizeBefore) + kLogMarkerSize);
    return;
  }
  EXPECT_TRUE(after.empty());
  log.LogWrite("Service started.", "MSG");
  const DecodedLog decoded = Decoded();
  EXPECT_TRUE(decoded.complete);
  ASSERT_EQ(decoded.segments.size(), 1u);
  EXPECT_EQ(decoded.segments[0].plainText, FormatLogLine(kNoon, "Service started.", "MSG"));
}

INSTANTIATE_TEST_SUITE_P(Boundary, LogRotation,
                         ::testing::Values(RotationCase{2097142, false}, RotationCase{2097143, true},
                                           RotationCase{0, false}));

TEST_F(ServiceLogTest, AFileDeletedWhileRunningRestartsWithAMarkerAndAFreshStream) {
  ServiceLog log(path_, environment_);
  log.LogStart();
  log.LogWrite("before", "MSG");
  std::remove(path_.c_str());
  log.LogWrite("after", "MSG");
  const DecodedLog decoded = Decoded();
  EXPECT_TRUE(decoded.complete);
  ASSERT_EQ(decoded.segments.size(), 1u);
  EXPECT_EQ(decoded.segments[0].plainText, FormatLogLine(kNoon, "after", "MSG"));
}

TEST_F(ServiceLogTest, EachStartBeginsANewSegment) {
  {
    ServiceLog log(path_, environment_);
    log.LogStart();
    log.LogWrite("one", "MSG");
  }
  ServiceLog log(path_, environment_);
  log.LogStart();
  log.LogRotate();
  log.LogWrite("two", "MSG");
  const DecodedLog decoded = Decoded();
  ASSERT_EQ(decoded.segments.size(), 2u);
  EXPECT_EQ(decoded.segments[1].offset, kLogMarkerSize + FormatLogLine(kNoon, "one", "MSG").size());
  EXPECT_EQ(LogLines(decoded), (std::vector<std::string>{"2013-04-02 09:15:07 ==MSG== one",
                                                         "2013-04-02 09:15:07 ==MSG== two"}));
}

TEST_F(ServiceLogTest, AWriteBeforeLogStartIsStillReadable) {
  ServiceLog log(path_, environment_);
  log.LogWrite("RegisterServiceCtrlHandler failed", "ERR");
  const DecodedLog decoded = Decoded();
  EXPECT_TRUE(decoded.complete);
  EXPECT_EQ(LogLines(decoded), std::vector<std::string>{"2013-04-02 09:15:07 ==ERR== RegisterServiceCtrlHandler failed"});
}

TEST_F(ServiceLogTest, LinesFromSeveralThreadsAreAllPresentAndInOrder) {
  ServiceLog log(path_, environment_);
  log.LogStart();
  constexpr int kThreads = 4;
  constexpr int kLines = 100;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&log, t] {
      for (int i = 0; i < kLines; ++i) log.LogWrite(std::to_string(i), ("T" + std::to_string(t)).c_str());
    });
  }
  for (auto& thread : threads) thread.join();
  const DecodedLog decoded = Decoded();
  ASSERT_TRUE(decoded.complete);
  int next[kThreads] = {};
  for (const std::string& line : LogLines(decoded)) {
    const int t = line[23] - '0';  // the digit after "==T"
    ASSERT_EQ(line.substr(24), "== " + std::to_string(next[t])) << line;
    ++next[t];
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kLines);
}

TEST_F(ServiceLogTest, ALineIsDroppedWhenTheMutexCannotBeHad) {
  ServiceLog log(path_, environment_);
  log.LogStart();
  environment_.refuseLock = true;
  log.LogWrite("lost", "MSG");
  EXPECT_EQ(ReadFile(path_), std::string(kLogMarker));
}

TEST_F(ServiceLogTest, AFileThatCannotBeOpenedGoesToTheDebugOutput) {
  ServiceLog log(::testing::TempDir() + "no_such_folder/x/ZELAutoUpdateService.log", environment_);
  log.LogStart();
  log.LogWrite("lost", "MSG");
  EXPECT_EQ(environment_.debugLines,
            std::vector<std::string>{"\xB4\xF2\xBF\xAA\xC8\xD5\xD6\xBE\xCE\xC4\xBC\xFE\xCA\xA7\xB0\xDC"});
}

TEST_F(ServiceLogTest, TheReaderStopsAtATruncatedLine) {
  ServiceLog log(path_, environment_);
  log.LogStart();
  log.LogWrite("kept", "MSG");
  log.LogWrite("cut short", "MSG");
  const std::string bytes = ReadFile(path_);
  const DecodedLog decoded = DecodeLog(bytes.substr(0, bytes.size() - 3));
  EXPECT_FALSE(decoded.complete);
  const size_t firstEnd = kLogMarkerSize + FormatLogLine(kNoon, "kept", "MSG").size();
  EXPECT_EQ(decoded.stopOffset, firstEnd);
  EXPECT_EQ(LogLines(decoded), std::vector<std::string>{"2013-04-02 09:15:07 ==MSG== kept"});
}

TEST(LogDecoder, StopsWhereTheBytesAreNotALog) {
  const DecodedLog noMarker = DecodeLog("plain text\r\n");
  EXPECT_FALSE(noMarker.complete);
  EXPECT_EQ(noMarker.stopOffset, 0u);
  EXPECT_TRUE(noMarker.segments.empty());

  const DecodedLog garbage = DecodeLog(std::string(kLogMarker) + "not enciphered with the log key\r\n");
  EXPECT_FALSE(garbage.complete);
  EXPECT_EQ(garbage.stopOffset, kLogMarkerSize);

  const DecodedLog markersOnly = DecodeLog(std::string(kLogMarker) + kLogMarker);
  EXPECT_TRUE(markersOnly.complete);
  EXPECT_EQ(markersOnly.segments.size(), 2u);
}

}  // namespace
}  // namespace ostrel
