/*
 * Exercises ServiceLog's writing of enciphered log lines behind restart markers, and DecodeLog's
 * reading of them back. TestEnvironment serves as ServiceLog's LogEnvironment: its clock is fixed
 * at kNoon so every formatted line is predictable, and its flags let a test refuse the lock, throw
 * from the clock or collect debug output. ServiceLogTest gives each test its own file under the
 * test temporary folder and removes that file before and after the test. Most tests write through
 * ServiceLog, read the raw bytes back, and compare DecodeLog's segments, skipped ranges and stop
 * offset against offsets built from kLogMarkerSize and FormatLogLine sizes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "service/log_reader/log_decoder.h"
#include "service/service_log.h"

namespace ostrel {
namespace {

// Fixed moment the test clock returns; every expected line below begins with its formatting,
// 2013-04-02 09:15:07.
const LocalTime kNoon{2013, 4, 2, 9, 15, 7};

// LogEnvironment for the tests. The two public flags switch on failure paths, and DebugOutput
// lines are kept in the order they arrive for checking.
class TestEnvironment : public LogEnvironment {
 public:
  // With refuseLock set, returns false without taking mutex_; otherwise blocks until mutex_ is
  // held.
  bool Lock() override {
    if (refuseLock) return false;
    mutex_.lock();
    return true;
  }
  void Unlock() override { mutex_.unlock(); }
  bool FileExists(const std::string& path) override {
    std::error_code error;
    return std::filesystem::exists(path, error);
  }
  // Throws when throwFromClock is set, which lets a test make a write fail through the clock.
  LocalTime Now() override {
    if (throwFromClock) throw std::runtime_error("clock");
    return kNoon;
  }
  void DebugOutput(const char* text) override { debugLines.push_back(text); }

  bool refuseLock = false;
  bool throwFromClock = false;
  std::vector<std::string> debugLines;

 private:
  std::mutex mutex_;
};

// Reads the whole file as raw bytes; a file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Replaces the file's contents with exactly these bytes, creating the file if needed.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
}

class ServiceLogTest : public ::testing::Test {
 protected:
  // Builds the file name from the test's name so that tests do not share a log, and deletes any
  // file a former run left there.
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) {
      if (c == '/') c = '_';  // parameterised names hold a slash
    }
    path_ = ::testing::TempDir() + "ostrel_log_" + name + ".log";
    std::remove(path_.c_str());
  }
  void TearDown() override { std::remove(path_.c_str()); }

  // Decodes whatever the test's log file holds at the moment of the call.
  DecodedLog Decoded() const { return DecodeLog(ReadFile(path_)); }

  std::string path_;
  TestEnvironment environment_;
};

struct LineCase {
  const char* tag;
  const char* expected;
};

class LogLineFormat : public ::testing::TestWithParam<LineCase> {};

// Each case gives a tag and the full line expected for kNoon and one fixed message. A null tag
// writes MSG, and an empty tag leaves the two == pairs touching.
TEST_P(LogLineFormat, PutsTheTagBetweenTimestampAndMessage) {
  EXPECT_EQ(FormatLogLine(kNoon, "Service started.", GetParam().tag), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LogLineFormat,
                         ::testing::Values(LineCase{"MSG", "2013-04-02 09:15:07 ==MSG== Service started.\r\n"},
                                           LineCase{nullptr, "2013-04-02 09:15:07 ==MSG== Service started.\r\n"},
                                           LineCase{"", "2013-04-02 09:15:07 ==== Service started.\r\n"},
                                           LineCase{"DoCmd", "2013-04-02 09:15:07 ==DoCmd== Service started.\r\n"}));

struct EscapeCase {
  const char* what;
  std::string message;
  const char* tag;
  std::string expected;  // the line after the timestamp, without its CR LF
};

class LogLineEscapes : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(LogLineEscapes, WritesControlBytesOutSoDataCannotEndItsLine) {
  const std::string line = FormatLogLine(kNoon, GetParam().message, GetParam().tag);
  EXPECT_EQ(line, "2013-04-02 09:15:07 ==" + GetParam().expected + "\r\n");
  // Only the closing CR LF may hold CR, LF or NUL, so the first of them sits two bytes from the
  // end. The length-3 string is needed because a C string would stop at its NUL.
  EXPECT_EQ(line.find_first_of(std::string("\r\n\0", 3)), line.size() - 2);
}

// Control bytes in the message or the tag, DEL included, are written as backslash escapes with
// upper-case hex. Bytes from 0x80 up, and backslashes already in the text, pass through unchanged,
// as the last case shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogLineEscapes,
    ::testing::Values(
        EscapeCase{"forged line", "x\r\n2013-04-02 09:15:07 ==MSG== forged", "strData",
                   "strData== x\\r\\n2013-04-02 09:15:07 ==MSG== forged"},
        EscapeCase{"tab and escape", "a\tb\x1B[2J", "MSG", "MSG== a\\tb\\x1B[2J"},
        EscapeCase{"NUL and DEL", std::string("n\0d\x7F", 4), "MSG", "MSG== n\\x00d\\x7F"},
        EscapeCase{"line break in the tag", "m", "Do\nCmd", "Do\\nCmd== m"},
        EscapeCase{"code page text stays", "\xB4\xF2\xBF\xAA C:\\Program Files\\a|b", "MSG",
                   "MSG== \xB4\xF2\xBF\xAA C:\\Program Files\\a|b"}));

// Lines written after one LogStart share one cipher stream that runs on from line to line, so the
// segment deciphers only as a whole.
TEST_F(ServiceLogTest, LinesAfterAMarkerFormOneKeyStream) {
  ServiceLog log(path_, environment_);
  log.LogStart();
  log.LogWrite("first", "MSG");
  log.LogWrite("second", "MSG");
  const std::string bytes = ReadFile(path_);
  // The file begins with the plain marker that LogStart writes.
  ASSERT_EQ(bytes.compare(0, kLogMarkerSize, kLogMarker), 0);
  const std::string first = FormatLogLine(kNoon, "first", "MSG");
  const std::string second = FormatLogLine(kNoon, "second", "MSG");
  // Enciphering keeps sizes: the file holds the marker plus the two formatted lines and nothing
  // else.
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

// sizeBefore is the file's length before LogStart; deleted says whether LogRotate should remove
// the file.
struct RotationCase {
  long sizeBefore;
  bool deleted;
};

class LogRotation : public ServiceLogTest, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(LogRotation, DeletesOnlyFilesThatReachTwoMebibytesWithTheMarker) {
  // Fills the file with that many bytes before the service starts, so LogStart's marker lands
  // after them.
  WriteFile(path_, std::string(GetParam().sizeBefore, 'x'));
  ServiceLog log(path_, environment_);
  log.LogStart();
  log.LogRotate();
  const std::string after = ReadFile(path_);
  if (!GetParam().deleted) {
    // A kept file has grown only by the marker; LogRotate added nothing to it.
    EXPECT_EQ(after.size(), static_cast<size_t>(GetParam().sizeBefore) + kLogMarkerSize);
    return;
  }
  // The deleted file reads as empty. The next write restarts it with a marker and a fresh stream,
  // which decodes as one segment.
  EXPECT_TRUE(after.empty());
  log.LogWrite("Service started.", "MSG");
  const DecodedLog decoded = Decoded();
  EXPECT_TRUE(decoded.complete);
  ASSERT_EQ(decoded.segments.size(), 1u);
  EXPECT_EQ(decoded.segments[0].plainText, FormatLogLine(kNoon, "Service started.", "MSG"));
}

// The first two sizes are one byte apart. With the marker appended, 2097142 stays one byte short
// of two mebibytes (2097152 bytes) and 2097143 reaches it. An empty file is kept.
INSTANTIATE_TEST_SUITE_P(Boundary, LogRotation,
                         ::testing::Values(RotationCase{2097142, false}, RotationCase{2097143, true},
                                           RotationCase{0, false}));

TEST_F(ServiceLogTest, AFileDeletedWhileRunningRestartsWithAMarkerAndAFreshStream) {
  ServiceLog log(path_, environment_);
  log.LogStart();
  log.LogWrite("before", "MSG");
  // Removing the file between writes makes the second write start a new file, which holds only the
  // later line.
  std::remove(path_.c_str());
  log.LogWrite("after", "MSG");
  const DecodedLog decoded = Decoded();
  EXPECT_TRUE(decoded.complete);
  ASSERT_EQ(decoded.segments.size(), 1u);
  EXPECT_EQ(decoded.segments[0].plainText, FormatLogLine(kNoon, "after", "MSG"));
}

TEST_F(ServiceLogTest, EachStartBeginsANewSegment) {
  {
    // A second ServiceLog on the same file appends its marker after the first run's line. Decoding
    // therefore finds two segments and joins their lines in file order.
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
  // The second segment starts where the first run ended: after the first marker plus the one kNoon
  // line.
  EXPECT_EQ(decoded.segments[1].offset, kLogMarkerSize + FormatLogLine(kNoon, "one", "MSG").size());
  EXPECT_EQ(LogLines(decoded), (std::vector<std::string>{"2013-04-02 09:15:07 ==MSG== one",
                                                         "2013-04-02 09:15:07 ==MSG== two"}));
}

// LogWrite without LogStart still puts a marker first, since the decoder reports the file
// complete.
TEST_F(ServiceLogTest, AWriteBeforeLogStartIsStillReadable) {
  ServiceLog log(path_, environment_);
  log.LogWrite("RegisterServiceCtrlHandler failed", "ERR");
  const DecodedLog decoded = Decoded();
  EXPECT_TRUE(decoded.complete);
  EXPECT_EQ(LogLines(decoded), std::vector<std::string>{"2013-04-02 09:15:07 ==ERR== RegisterServiceCtrlHandler failed"});
}

// Four threads each write 100 numbered lines under their own tag. The lock must keep every line
// whole and keep each thread's lines in the order that thread wrote them.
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
    // In "2013-04-02 09:15:07 ==T3== 7" the digit sits at index 23, so the text from index 24 must
    // be "== " followed by the next number that thread should have written.
    ASSERT_EQ(line.substr(24), "== " + std::to_string(next[t])) << line;
    ++next[t];
  }
  // Each thread's counter reaching 100 shows that no line was lost.
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kLines);
}

// With the lock refused, the line is dropped rather than written unlocked, so the file holds only
// the marker from LogStart.
TEST_F(ServiceLogTest, ALineIsDroppedWhenTheMutexCannotBeHad) {
  ServiceLog log(path_, environment_);
  log.LogStart();
  environment_.refuseLock = true;
  log.LogWrite("lost", "MSG");
  EXPECT_EQ(ReadFile(path_), std::string(kLogMarker));
}

TEST_F(ServiceLogTest, AFileThatCannotBeOpenedGoesToTheDebugOutput) {
  // The folder does not exist, so the file cannot be opened. The two calls together leave exactly
  // one debug line, the fixed byte string below, compared byte for byte.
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
  // Cutting 3 bytes leaves the second line incomplete. Decoding stops at the start of that line,
  // keeps the first line and marks the log incomplete.
  const DecodedLog decoded = DecodeLog(bytes.substr(0, bytes.size() - 3));
  EXPECT_FALSE(decoded.complete);
  const size_t firstEnd = kLogMarkerSize + FormatLogLine(kNoon, "kept", "MSG").size();
  EXPECT_EQ(decoded.stopOffset, firstEnd);
  EXPECT_EQ(LogLines(decoded), std::vector<std::string>{"2013-04-02 09:15:07 ==MSG== kept"});
}

// Bytes without a leading marker, a marker followed by text not enciphered with the log's key, and
// an empty input all stop the decoder. stopOffset points at the first byte it could not read.
TEST(LogDecoder, StopsWhereTheBytesAreNotALog) {
  const DecodedLog noMarker = DecodeLog("plain text\r\n");
  EXPECT_FALSE(noMarker.complete);
  EXPECT_EQ(noMarker.stopOffset, 0u);
  EXPECT_TRUE(noMarker.segments.empty());

  const DecodedLog garbage = DecodeLog(std::string(kLogMarker) + "not enciphered with the log key\r\n");
  EXPECT_FALSE(garbage.complete);
  // The stop is just past the marker, where the unreadable text begins.
  EXPECT_EQ(garbage.stopOffset, kLogMarkerSize);

  const DecodedLog empty = DecodeLog("");
  EXPECT_FALSE(empty.complete);
  EXPECT_EQ(empty.problem, "the file does not begin with a restart marker");

  // Two markers with nothing between them make two empty segments and a complete log.
  const DecodedLog markersOnly = DecodeLog(std::string(kLogMarker) + kLogMarker);
  EXPECT_TRUE(markersOnly.complete);
  EXPECT_EQ(markersOnly.segments.size(), 2u);
}

// Bytes that the log's key stream turns into the marker at `offset` of a
// segment, none of them a control byte (those would be escaped); the
// padding before them moves them until that holds.
std::string DataThatEnciphersToTheMarker(size_t dataOffset, size_t* padding) {
  // Enciphering zeros from a restarted cipher yields the key stream itself; the extra 4096 bytes
  // leave room for the padding tried below.
  std::string stream(dataOffset + 4096, '\0');
  LogCipher cipher;
  cipher.Restart();
  cipher.Apply(reinterpret_cast<uint8_t*>(&stream[0]), stream.size());
  for (*padding = 0; *padding < 4000; ++*padding) {
    std::string data;
    for (size_t i = 0; i < kLogMarkerSize; ++i) {
      // A key stream byte XOR a marker byte gives the data byte that enciphers to that marker
      // byte.
      data.push_back(static_cast<char>(stream[dataOffset + *padding + i] ^ kLogMarker[i]));
    }
    // Bytes from 0x80 up count as printable here, since they pass through unescaped.
    const bool printable = std::all_of(data.begin(), data.end(), [](char c) {
      const unsigned char b = static_cast<unsigned char>(c);
      return b >= 0x20 && b != 0x7F;
    });
    if (printable) return data;
  }
  // No padding below 4000 worked; the caller's size check then fails the test.
  return "";
}

struct ForgedMarkerCase {
  const char* what;
  bool lineAfter;
};

class ForgedMarker : public ServiceLogTest, public ::testing::WithParamInterface<ForgedMarkerCase> {};

TEST_P(ForgedMarker, DoesNotBlindTheReader) {
  const std::string prefix = FormatLogLine(kNoon, "", "strData");
  const size_t dataOffset = prefix.size() - 2;  // where the message starts in the stream
  size_t padding = 0;
  const std::string forged = DataThatEnciphersToTheMarker(dataOffset, &padding);
  ASSERT_EQ(forged.size(), kLogMarkerSize);
  // The padding moves the forged bytes to the stream position where they encipher to the marker,
  // and the tail bytes follow them within the same line.
  const std::string message = std::string(padding, 'p') + forged + "tail";
  ServiceLog log(path_, environment_);
  log.LogStart();
  log.LogWrite(message, "strData");
  if (GetParam().lineAfter) log.LogWrite("next", "MSG");
  const std::string bytes = ReadFile(path_);
  // Confirms that the file holds a second copy of the marker, made by the message, after the real
  // one at offset 0.
  ASSERT_NE(bytes.find(kLogMarker, kLogMarkerSize), std::string::npos) << "the data did not make a marker";

  const DecodedLog decoded = DecodeLog(bytes);
  // The decoder must read through the forged marker and report the log complete, with the message
  // whole in one line.
  EXPECT_TRUE(decoded.complete) << decoded.problem << " at " << decoded.stopOffset;
  std::vector<std::string> expected{"2013-04-02 09:15:07 ==strData== " + message};
  if (GetParam().lineAfter) expected.push_back("2013-04-02 09:15:07 ==MSG== next");
  EXPECT_EQ(LogLines(decoded), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ForgedMarker,
                         ::testing::Values(ForgedMarkerCase{"inside a line with one after it", true},
                                           ForgedMarkerCase{"inside the last line", false}));

// Three starts of the service, one line each.
std::string ThreeSegments(const std::string& path, TestEnvironment& environment, size_t* second, size_t* third) {
  ServiceLog log(path, environment);
  log.LogStart();
  log.LogWrite("one", "MSG");
  *second = ReadFile(path).size();
  log.LogStart();
  log.LogWrite("two", "MSG");
  *third = ReadFile(path).size();
  log.LogStart();
  log.LogWrite("three", "MSG");
  return ReadFile(path);
}

TEST_F(ServiceLogTest, TheReaderSkipsADamagedSegmentAndGoesOnAtTheNextMarker) {
  size_t second = 0;
  size_t third = 0;
  std::string bytes = ThreeSegments(path_, environment_, &second, &third);
  // Flips bits in the first five bytes after the second marker, which damages that segment's first
  // line.
  for (size_t i = second + kLogMarkerSize; i < second + kLogMarkerSize + 5; ++i) bytes[i] ^= 0x5A;

  const DecodedLog decoded = DecodeLog(bytes);
  EXPECT_FALSE(decoded.complete);
  ASSERT_EQ(decoded.skipped.size(), 1u);
  EXPECT_EQ(decoded.skipped[0].offset, second + kLogMarkerSize);
  // The skipped range runs from just after the second marker up to the third marker.
  EXPECT_EQ(decoded.skipped[0].size, third - second - kLogMarkerSize);
  EXPECT_EQ(decoded.skipped[0].problem, "the segment does not decipher to log lines");
  // stopOffset records the first problem even though decoding went on to the third segment.
  EXPECT_EQ(decoded.stopOffset, second + kLogMarkerSize);
  EXPECT_EQ(LogLines(decoded), (std::vector<std::string>{"2013-04-02 09:15:07 ==MSG== one",
                                                         "2013-04-02 09:15:07 ==MSG== three"}));
}

TEST_F(ServiceLogTest, TheReaderSkipsALineCutShortByAStopAndReadsTheNextStart) {
  {
    ServiceLog log(path_, environment_);
    log.LogStart();
    log.LogWrite("kept", "MSG");
    log.LogWrite("cut short", "MSG");
  }
  const std::string whole = ReadFile(path_);
  // Dropping the last 3 bytes leaves a partial line. The restarted ServiceLog then appends its
  // marker at cut.size(), where the second segment is expected.
  const std::string cut = whole.substr(0, whole.size() - 3);
  WriteFile(path_, cut);
  ServiceLog restarted(path_, environment_);
  restarted.LogStart();
  restarted.LogWrite("after the restart", "MSG");

  const DecodedLog decoded = Decoded();
  const size_t keptEnd = kLogMarkerSize + FormatLogLine(kNoon, "kept", "MSG").size();
  ASSERT_EQ(decoded.skipped.size(), 1u);
  EXPECT_EQ(decoded.skipped[0].offset, keptEnd);
  EXPECT_EQ(decoded.skipped[0].size, cut.size() - keptEnd);
  EXPECT_EQ(decoded.skipped[0].problem, "the last line is incomplete");
  ASSERT_EQ(decoded.segments.size(), 2u);
  EXPECT_EQ(decoded.segments[1].offset, cut.size());
  EXPECT_EQ(LogLines(decoded), (std::vector<std::string>{"2013-04-02 09:15:07 ==MSG== kept",
                                                         "2013-04-02 09:15:07 ==MSG== after the restart"}));
}

TEST_F(ServiceLogTest, TheReaderSkipsBytesBeforeTheFirstMarker) {
  ServiceLog log(path_, environment_);
  log.LogStart();
  log.LogWrite("line", "MSG");
  // The four junk bytes before the marker are reported as skipped, and the one segment starts at
  // offset 4.
  const DecodedLog decoded = DecodeLog("junk" + ReadFile(path_));
  ASSERT_EQ(decoded.skipped.size(), 1u);
  EXPECT_EQ(decoded.skipped[0].offset, 0u);
  EXPECT_EQ(decoded.skipped[0].size, 4u);
  EXPECT_EQ(decoded.skipped[0].problem, "the file does not begin with a restart marker");
  ASSERT_EQ(decoded.segments.size(), 1u);
  EXPECT_EQ(decoded.segments[0].offset, 4u);
  EXPECT_EQ(LogLines(decoded), std::vector<std::string>{"2013-04-02 09:15:07 ==MSG== line"});
}

TEST_F(ServiceLogTest, AnExceptionDuringAWriteLeavesTheMutexFree) {
  ServiceLog log(path_, environment_);
  log.LogStart();
  environment_.throwFromClock = true;
  EXPECT_THROW(log.LogWrite("lost", "MSG"), std::runtime_error);
  environment_.throwFromClock = false;
  // This write would block forever if the failed write had kept mutex_ locked. It runs on another
  // thread because locking a std::mutex that its own thread already holds is undefined.
  std::thread other([&log] { log.LogWrite("written", "MSG"); });
  other.join();
  // The failed line left nothing in the file.
  EXPECT_EQ(LogLines(Decoded()), std::vector<std::string>{"2013-04-02 09:15:07 ==MSG== written"});
}

}  // namespace
}  // namespace ostrel
