/*
 * Checks a directory watcher that reports file changes in a watched directory through handler
 * callbacks. Each test gets a fresh temporary directory and a Recorder, which logs every callback
 * as one string and notes any callback that runs off the test thread. A test starts a watch, makes
 * a change on disk, then pumps window messages until the expected entry shows up in the log. Two
 * watcher subclasses override the ReadChanges seam: one makes every re-armed read fail, and one
 * forces every batch to overflow.
 */
#include "controls/certstore/directory_watcher_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/certstore/tests/pellum_test_support.h"

namespace {

using zel::certstore::CDirectoryChangeHandler;
using zel::certstore::CDirectoryChangeWatcher;
using pellum_testing::PumpUntil;

// Upper bound for each wait. Callbacks arrive only while this thread pumps messages, so every wait
// pumps until the entry appears or this much time has passed.
constexpr DWORD kDeliveryTimeoutMs = 5000;

// Records every callback, and whether it ran on the thread that created it.
class Recorder : public CDirectoryChangeHandler {
 public:
  // The entry is logged before the throw, so the add that throws still shows in the log. The flag
  // is cleared first, so only one add throws.
  void FileAdded(const std::string& name, const std::string& path) override {
    Note("added " + name + " " + path);
    if (throwOnNextAdd) {
      throwOnNextAdd = false;
      throw std::runtime_error("receiver failure");
    }
  }
  void FileRemoved(const std::string& name, const std::string& path) override {
    Note("removed " + name + " " + path);
  }
  void FileMoved(const std::string& oldPath, const std::string& newPath) override {
    Note("moved " + oldPath + " " + newPath);
  }
  void FileChanged(const std::string& path) override { Note("changed " + path); }
  void WatchFailed(DWORD error, const std::string& directory) override {
    Note("failed " + std::to_string(error) + " " + directory);
  }
  void WatchBegun(DWORD status, const std::string& directory) override {
    Note("begun " + std::to_string(status) + " " + directory);
  }
  void WatchEnded(const std::string& directory) override { Note("ended " + directory); }

  // Plain linear search over the whole log. The position and order of the entry are ignored.
  bool Saw(const std::string& entry) const {
    for (const std::string& seen : log) {
      if (seen == entry) return true;
    }
    return false;
  }

  std::vector<std::string> log;
  // Once any callback runs off the creating thread this stays true. TearDown checks it only after
  // every watch has ended.
  bool wrongThread = false;
  bool throwOnNextAdd = false;

 private:
  void Note(const std::string& entry) {
    if (GetCurrentThreadId() != owner_) wrongThread = true;
    log.push_back(entry);
  }
  // Set when the recorder is built. SetUp builds it on the test thread, so that is the thread
  // every callback must run on.
  const DWORD owner_ = GetCurrentThreadId();
};

// The seam: the start read succeeds, every later read fails.
class FailingRearmWatcher : public CDirectoryChangeWatcher {
 protected:
  BOOL ReadChanges(HANDLE directory, void* buffer, DWORD length, BOOL subtree, DWORD filter,
                   OVERLAPPED* overlapped) override {
    // Post-increment means the first call sees 0 and arms the real read that BeginWatch needs.
    // Every later call fails with ERROR_ACCESS_DENIED, which the test expects back as "failed 5".
    if (reads_++ == 0) return CDirectoryChangeWatcher::ReadChanges(directory, buffer, length, subtree, filter, overlapped);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }

 private:
  int reads_ = 0;
};

// Reads into a buffer too small for any change record, so every batch
// arrives as an overflow: nothing to deliver, and the read must be re-armed.
class OverflowingWatcher : public CDirectoryChangeWatcher {
 protected:
  BOOL ReadChanges(HANDLE directory, void* buffer, DWORD, BOOL subtree, DWORD filter,
                   OVERLAPPED* overlapped) override {
    ++reads;
    // The caller's length is ignored, and 8 bytes are passed instead.
    return CDirectoryChangeWatcher::ReadChanges(directory, buffer, 8, subtree, filter, overlapped);
  }

 public:
  // Public so a test can poll it. It reads 1 after BeginWatch, then 2 and 3 once each overflowed
  // batch has been re-armed.
  LONG reads = 0;
};

// Looks the class up in the program's own module. The tests expect it to exist only while a watch
// is alive.
bool DelayedWindowClassExists() {
  WNDCLASSA windowClass;
  return GetClassInfoA(GetModuleHandleA(nullptr), "Delayed_Message_Sender", &windowClass) != 0;
}

// The stream is a temporary, so the file is flushed and closed before the next statement runs.
void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class DirectoryWatcher : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    // The serial and the process id give each test and each process its own directory, e.g.
    // "pellum_watch_4242_3\". The trailing backslash matters: tests append file names to it and
    // expect it in "begun 0 " + directory_.
    static int serial = 0;
    directory_ = std::string(temp) + "pellum_watch_" + std::to_string(GetCurrentProcessId()) + "_" +
                 std::to_string(++serial) + "\\";
    ASSERT_TRUE(CreateDirectoryA(directory_.c_str(), nullptr));
    recorder_ = new Recorder();
  }
  void TearDown() override {
    // Every watch ends before the thread check and before Release. That way WatchEnded callbacks
    // are thread-checked too, and no callback reaches the recorder after it is released.
    watcher_.EndAllWatches();
    EXPECT_FALSE(recorder_->wrongThread);
    recorder_->Release();
    WIN32_FIND_DATAA entry;
    // The "*" pattern also matches "." and "..", which DeleteFileA simply fails on. Tests create
    // only files, so RemoveDirectoryA then finds the directory empty.
    HANDLE search = FindFirstFileA((directory_ + "*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        DeleteFileA((directory_ + entry.cFileName).c_str());
      } while (FindNextFileA(search, &entry));
      FindClose(search);
    }
    RemoveDirectoryA(directory_.c_str());
  }

  // Returns false once kDeliveryTimeoutMs passes without the entry, so the EXPECT around it fails
  // instead of hanging.
  bool WaitFor(const std::string& entry) {
    return PumpUntil([&] { return recorder_->Saw(entry); }, kDeliveryTimeoutMs);
  }

  std::string directory_;
  Recorder* recorder_ = nullptr;
  CDirectoryChangeWatcher watcher_;
};

TEST_F(DirectoryWatcher, RefusesWhatIsNotADirectory) {
  WriteFile(directory_ + "plain.txt", "x");
  // A plain file and a missing directory both return 161. An empty path and a null handler both
  // return 87. None of the four leaves anything watched.
  EXPECT_EQ(watcher_.BeginWatch(directory_ + "plain.txt", recorder_), 161u);
  EXPECT_EQ(watcher_.BeginWatch(directory_ + "missing\\", recorder_), 161u);
  EXPECT_EQ(watcher_.BeginWatch("", recorder_), 87u);
  EXPECT_EQ(watcher_.BeginWatch(directory_, nullptr), 87u);
  EXPECT_FALSE(watcher_.IsWatched(directory_));
  EXPECT_FALSE(watcher_.IsWatched(""));
}

TEST_F(DirectoryWatcher, DeliversEveryKindOfChangeOnTheWindowThread) {
  ASSERT_EQ(watcher_.BeginWatch(directory_, recorder_), 0u);
  EXPECT_TRUE(WaitFor("begun 0 " + directory_));
  EXPECT_TRUE(watcher_.IsWatched(directory_));

  WriteFile(directory_ + "a.crt", "first");
  EXPECT_TRUE(WaitFor("added a.crt " + directory_ + "a.crt"));
  // The file already exists, so this longer rewrite must show up as a change, not as a second add.
  WriteFile(directory_ + "a.crt", "grown a little");
  EXPECT_TRUE(WaitFor("changed " + directory_ + "a.crt"));
  // A rename inside the watched directory must arrive as one moved entry carrying both full paths.
  ASSERT_TRUE(MoveFileA((directory_ + "a.crt").c_str(), (directory_ + "b.crt").c_str()));
  EXPECT_TRUE(WaitFor("moved " + directory_ + "a.crt " + directory_ + "b.crt"));
  ASSERT_TRUE(DeleteFileA((directory_ + "b.crt").c_str()));
  EXPECT_TRUE(WaitFor("removed b.crt " + directory_ + "b.crt"));
}

TEST_F(DirectoryWatcher, EndWatchReturnsAfterWatchEndedWasDelivered) {
  ASSERT_EQ(watcher_.BeginWatch(directory_, recorder_), 0u);
  // Another spelling of the same directory ends it too.
  std::string upper = directory_;
  // Upper-cases the string in place, giving a second spelling of the same path.
  CharUpperA(&upper[0]);
  EXPECT_TRUE(watcher_.EndWatch(upper));
  ASSERT_FALSE(recorder_->log.empty());
  // No pumping happens between EndWatch and this check, so WatchEnded has already run when
  // EndWatch returns. Its entry names the directory as BeginWatch got it, not the upper-case
  // spelling.
  EXPECT_EQ(recorder_->log.back(), "ended " + directory_);
  EXPECT_FALSE(watcher_.IsWatched(directory_));
  // The watch is gone, so a second EndWatch reports false.
  EXPECT_FALSE(watcher_.EndWatch(directory_));
}

TEST_F(DirectoryWatcher, ReplacesAnEarlierWatchOfTheSameDirectory) {
  ASSERT_EQ(watcher_.BeginWatch(directory_, recorder_), 0u);
  // Watching the same directory again still succeeds. The earlier watch is ended first.
  ASSERT_EQ(watcher_.BeginWatch(directory_, recorder_), 0u);
  EXPECT_TRUE(WaitFor("ended " + directory_));
  // The second "begun" may come after "ended", so the test waits for three entries before
  // comparing the exact order.
  PumpUntil([&] { return recorder_->log.size() >= 3; }, kDeliveryTimeoutMs);
  EXPECT_EQ(recorder_->log, (std::vector<std::string>{"begun 0 " + directory_, "ended " + directory_,
                                                      "begun 0 " + directory_}));
  WriteFile(directory_ + "c.crt", "x");
  EXPECT_TRUE(WaitFor("added c.crt " + directory_ + "c.crt"));
}

TEST_F(DirectoryWatcher, KeepsDeliveringAfterAReceiverThrows) {
  // Set before BeginWatch, so the very first add is the one that throws.
  recorder_->throwOnNextAdd = true;
  ASSERT_EQ(watcher_.BeginWatch(directory_, recorder_), 0u);
  WriteFile(directory_ + "first.crt", "x");
  EXPECT_TRUE(WaitFor("added first.crt " + directory_ + "first.crt"));
  WriteFile(directory_ + "second.crt", "x");
  // This second add shows that the watch outlived the exception.
  EXPECT_TRUE(WaitFor("added second.crt " + directory_ + "second.crt"));
  EXPECT_TRUE(watcher_.EndWatch(directory_));
}

TEST_F(DirectoryWatcher, HoldsTheDirectoryAgainstDeletion) {
  ASSERT_EQ(watcher_.BeginWatch(directory_, recorder_), 0u);
  // The directory is empty at this point, so the refusal can only come from the open watch.
  EXPECT_FALSE(RemoveDirectoryA(directory_.c_str()));
  EXPECT_TRUE(watcher_.EndWatch(directory_));
}

TEST_F(DirectoryWatcher, EndsTheWatchWhenTheReadCannotBeRearmed) {
  // A local watcher that is destroyed when the test body returns. TearDown's EndAllWatches reaches
  // only watcher_.
  FailingRearmWatcher watcher;
  ASSERT_EQ(watcher.BeginWatch(directory_, recorder_), 0u);
  WriteFile(directory_ + "d.crt", "x");
  EXPECT_TRUE(WaitFor("added d.crt " + directory_ + "d.crt"));
  // The first batch is delivered. Then re-arming fails, so the watch reports the error the seam
  // set and removes itself.
  EXPECT_TRUE(WaitFor("failed 5 " + directory_));
  EXPECT_FALSE(watcher.IsWatched(directory_));
  EXPECT_FALSE(watcher.EndWatch(directory_));
}

TEST_F(DirectoryWatcher, RearmsAfterAnOverflowWithoutDeliveringStaleRecords) {
  OverflowingWatcher watcher;
  ASSERT_EQ(watcher.BeginWatch(directory_, recorder_), 0u);
  WriteFile(directory_ + "e.crt", "x");
  // Two reads mean the first overflowed batch completed and the read was armed again.
  EXPECT_TRUE(PumpUntil([&] { return watcher.reads >= 2; }, kDeliveryTimeoutMs));
  WriteFile(directory_ + "f.crt", "x");
  EXPECT_TRUE(PumpUntil([&] { return watcher.reads >= 3; }, kDeliveryTimeoutMs));
  // Gives any late delivery from the overflowed batches time to arrive before the log is checked.
  pellum_testing::PumpMessagesFor(200);
  EXPECT_TRUE(watcher.IsWatched(directory_));
  EXPECT_EQ(recorder_->log, std::vector<std::string>{"begun 0 " + directory_});
  EXPECT_TRUE(watcher.EndWatch(directory_));
  EXPECT_EQ(recorder_->log.back(), "ended " + directory_);
}

TEST_F(DirectoryWatcher, LeavesNoWindowClassBehind) {
  ASSERT_EQ(watcher_.BeginWatch(directory_, recorder_), 0u);
  EXPECT_TRUE(DelayedWindowClassExists());
  EXPECT_TRUE(watcher_.EndWatch(directory_));
  // The class is expected to disappear only after messages have been pumped, so the test pumps for
  // 100 ms before the second check.
  pellum_testing::PumpMessagesFor(100);
  EXPECT_FALSE(DelayedWindowClassExists());
}

}  // namespace
