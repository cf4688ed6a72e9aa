// The Windows bindings that Wine can run for real: overlapped I/O with its
// time-out, the SCSI pass-through request layout, the per-device mutex and
// the Winlogon value.
#include <windows.h>
#include <aclapi.h>
#include <ntddscsi.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/win/unique_handle.h"
#include "probes/tullon/platform_win32.h"

namespace {

using namespace zel::tullon;

// An overlapped byte pipe: the client end is opened as the HID transport
// opens its devices.
class OverlappedIo : public ::testing::Test {
 protected:
  // The process id in the pipe name keeps test processes that share the prefix from meeting on one
  // pipe. A single instance with 4096-byte buffers each way holds these small reports.
  void SetUp() override {
    std::string name = "\\\\.\\pipe\\zel_overlapped_" + std::to_string(GetCurrentProcessId());
    server.Reset(CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0,
                                  nullptr));
    ASSERT_TRUE(server);
    // The client end is opened through the binding in overlapped mode, so every client-side
    // transfer below goes through WriteTimed and ReadTimed.
    ASSERT_EQ(files.Open(name, OpenMode::kOverlapped, &client), kOk);
  }
  void TearDown() override { files.Close(client); }

  Win32FileIo files;
  zel::UniqueHandle server;
  // 0 stands for a client that has not been opened.
  OsHandle client = 0;
};

TEST_F(OverlappedIo, WritesAndReadsWithinTheTimeLimit) {
  // A seven-byte report; the server reads exactly this many bytes, so the comparison sees the
  // whole single write.
  const uint8_t report[] = {0x00, 0x80, 0x02, 0x00, 0x02, 0x90, 0x00};
  EXPECT_EQ(files.WriteTimed(client, report, sizeof report, 1000), kOk);
  uint8_t seen[16] = {};
  DWORD got = 0;
  // The server end was created without overlapped mode, so this ReadFile blocks until the client's
  // write arrives.
  ASSERT_TRUE(ReadFile(server.Get(), seen, sizeof report, &got, nullptr));
  EXPECT_EQ(std::vector<uint8_t>(seen, seen + got), std::vector<uint8_t>(report, report + sizeof report));

  DWORD written = 0;
  ASSERT_TRUE(WriteFile(server.Get(), report, sizeof report, &written, nullptr));
  uint8_t answer[64] = {};
  size_t received = 0;
  // The room is 64 bytes, but the case expects received to equal the seven bytes the server wrote.
  EXPECT_EQ(files.ReadTimed(client, answer, sizeof answer, &received, 1000), kOk);
  EXPECT_EQ(received, sizeof report);
}

TEST_F(OverlappedIo, AReadThatDoesNotCompleteInTimeIsCancelled) {
  uint8_t answer[64];
  // The 0xEE fill lets the later check tell whether the abandoned read ever stored bytes into
  // answer.
  std::fill(std::begin(answer), std::end(answer), 0xEE);
  size_t received = 0;
  DWORD started = GetTickCount();
  // Nothing has been written, so the 200 ms read must end in kWaitTimeout.
  EXPECT_EQ(files.ReadTimed(client, answer, sizeof answer, &received, 200), kWaitTimeout);
  // The bound is 150 rather than 200 to allow for the coarse GetTickCount resolution; the unsigned
  // subtraction stays correct across a counter wrap.
  EXPECT_GE(GetTickCount() - started, 150u);
  // Data written after the cancel is not taken by the abandoned read.
  const uint8_t late[] = {1, 2, 3};
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(server.Get(), late, sizeof late, &written, nullptr));
  // The pause gives a read that was not really cancelled time to complete into answer before it is
  // checked.
  Sleep(50);
  EXPECT_EQ(answer[0], 0xEE);
  // The three late bytes are still in the pipe, and a fresh read takes them.
  EXPECT_EQ(files.ReadTimed(client, answer, sizeof answer, &received, 1000), kOk);
  EXPECT_EQ(received, sizeof late);
}

TEST(DeviceInterfaces, EnumeratesBothClassesThroughSetupApi) {
  Win32DeviceInterfaces devices;
  std::vector<std::string> hid;
  std::vector<std::string> cdrom;
  // Both classes must list without failing even when the prefix holds no such devices; only the
  // HID paths are checked for the device-path prefix.
  EXPECT_TRUE(devices.ListPaths(DeviceClass::kHid, true, &hid));
  EXPECT_TRUE(devices.ListPaths(DeviceClass::kCdrom, true, &cdrom));
  for (const std::string& path : hid) EXPECT_EQ(path.compare(0, 4, "\\\\?\\"), 0) << path;
}

TEST(PassThroughRequest, FillsTheScsiRequestAsTheTokenExpects) {
  uint8_t data[22] = {};
  PassThroughRequest request;
  request.operation = 0xF2;
  request.dataIn = true;
  request.data = data;
  request.size = sizeof data;
  uint8_t buffer[kPassThroughBufferSize];
  // The 0xCC fill makes the check on buffer[48] show that the sense area was written, not left as
  // it was.
  std::fill(std::begin(buffer), std::end(buffer), 0xCC);
  FillPassThroughRequest(request, buffer);
  const auto* scsi = reinterpret_cast<const SCSI_PASS_THROUGH_DIRECT*>(buffer);
  // The header is pinned to exact values: target 1, a 6-byte CDB, 24 sense bytes, a 300-second
  // time-out and data coming in.
  EXPECT_EQ(scsi->Length, 44);
  EXPECT_EQ(scsi->PathId, 0);
  EXPECT_EQ(scsi->TargetId, 1);
  EXPECT_EQ(scsi->Lun, 0);
  EXPECT_EQ(scsi->CdbLength, 6);
  EXPECT_EQ(scsi->SenseInfoLength, 24);
  EXPECT_EQ(scsi->DataIn, 1);
  EXPECT_EQ(scsi->DataTransferLength, 22u);
  EXPECT_EQ(scsi->TimeOutValue, 300u);
  // DataBuffer points at the caller's own data rather than at a copy inside buffer.
  EXPECT_EQ(scsi->DataBuffer, data);
  // The sense area starts at byte 48 of the same buffer, four bytes past the 44-byte header.
  EXPECT_EQ(scsi->SenseInfoOffset, 48u);
  // The operation goes in the first CDB byte and the other five stay zero.
  EXPECT_EQ(std::vector<uint8_t>(scsi->Cdb, scsi->Cdb + 6), (std::vector<uint8_t>{0xF2, 0, 0, 0, 0, 0}));
  EXPECT_EQ(buffer[48], 0);  // the sense area starts cleared
}

std::string TestMutexName(const char* purpose) {
  // The purpose and the process id keep the mutex names of different cases and processes apart in
  // the Global namespace.
  return "Global\\SharedMemory_Mut_zel_test_" + std::string(purpose) + "_" + std::to_string(GetCurrentProcessId());
}

// The cast holds only for mutexes made by Win32DeviceLocks, which is the case for every mutex in
// this file.
HANDLE HandleOf(const DeviceMutex& mutex) { return static_cast<const Win32DeviceMutex&>(mutex).Handle(); }

TEST(DeviceLocks, CreatesTheMutexOpenToEveryoneWithALowIntegrityLabel) {
  Win32DeviceLocks locks(ReadOsVersionFacts());
  std::string name = TestMutexName("label");
  std::unique_ptr<DeviceMutex> created = locks.OpenOrCreate(name);
  ASSERT_NE(created, nullptr);
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetSecurityInfo(HandleOf(*created), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                            nullptr, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(dacl, nullptr);  // a null DACL: full access for everyone
  LocalFree(descriptor);

  // The low-integrity label with no-write-up.
  PACL sacl = nullptr;
  ASSERT_EQ(GetSecurityInfo(HandleOf(*created), SE_KERNEL_OBJECT, LABEL_SECURITY_INFORMATION, nullptr, nullptr,
                            nullptr, &sacl, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_NE(sacl, nullptr);
  void* ace = nullptr;
  // The first ACE of the label SACL must be the mandatory label.
  ASSERT_TRUE(GetAce(sacl, 0, &ace));
  auto* label = static_cast<SYSTEM_MANDATORY_LABEL_ACE*>(ace);
  EXPECT_EQ(label->Header.AceType, SYSTEM_MANDATORY_LABEL_ACE_TYPE);
  EXPECT_EQ(label->Mask, static_cast<ACCESS_MASK>(SYSTEM_MANDATORY_LABEL_NO_WRITE_UP));
  // The first subauthority of the label SID is the integrity level.
  EXPECT_EQ(*GetSidSubAuthority(&label->SidStart, 0), static_cast<DWORD>(SECURITY_MANDATORY_LOW_RID));
  LocalFree(descriptor);

  // A second OpenOrCreate on the same name must open the existing mutex, and with no other thread
  // holding it a zero-time Acquire succeeds.
  std::unique_ptr<DeviceMutex> opened = locks.OpenOrCreate(name);
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(opened->Acquire(0));
  opened->Release();
}

// Another thread of the test stands in for the middleware: it takes the
// mutex, signals, and keeps it until told to let go (or ends holding it).
struct Holder {
  std::wstring name;
  // Manual reset keeps each signal set for any later wait on it.
  zel::UniqueHandle taken{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  zel::UniqueHandle letGo{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  // false makes the thread end while it owns the mutex, which leaves the mutex abandoned.
  bool release = true;
};

DWORD WINAPI HoldMutex_Thread(LPVOID parameter) {
  auto* holder = static_cast<Holder*>(parameter);
  // The thread opens the mutex by name through its own handle, so it holds the same kernel object
  // that the fixture's DeviceMutex uses.
  zel::UniqueHandle mutex(OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, holder->name.c_str()));
  // Returning early skips SetEvent, so the five-second wait in Hold fails the case instead of
  // hanging.
  if (!mutex || WaitForSingleObject(mutex.Get(), 5000) != WAIT_OBJECT_0) return 1;
  SetEvent(holder->taken.Get());
  // The ten-second limit ends the thread even if LetGo is never called.
  WaitForSingleObject(holder->letGo.Get(), 10000);
  if (holder->release) ReleaseMutex(mutex.Get());
  return 0;
}

class HeldDeviceMutex : public ::testing::Test {
 protected:
  void Hold(bool release) {
    // Widening each char one by one is correct only for the ASCII names that TestMutexName builds.
    holder.name = std::wstring(name.begin(), name.end());
    holder.release = release;
    thread.Reset(CreateThread(nullptr, 0, HoldMutex_Thread, &holder, 0, nullptr));
    ASSERT_TRUE(thread);
    // After taken is signalled, the mutex is known to be held before the case tries to acquire it.
    ASSERT_EQ(WaitForSingleObject(holder.taken.Get(), 5000), WAIT_OBJECT_0);
  }
  void LetGo() {
    SetEvent(holder.letGo.Get());
    // Waiting for the thread to end makes sure the release, or the abandonment on exit, has
    // happened before the next Acquire.
    ASSERT_EQ(WaitForSingleObject(thread.Get(), 10000), WAIT_OBJECT_0);
  }
  // The holder must be gone before the events it waits on.
  void TearDown() override {
    // Calling LetGo again after a case already did is harmless, because the event stays set and an
    // ended thread's handle stays signalled.
    if (thread) LetGo();
  }

  // Members are initialized in declaration order, so locks and name are ready before mutex is
  // built from them.
  Win32DeviceLocks locks{ReadOsVersionFacts()};
  std::string name = TestMutexName("held");
  std::unique_ptr<DeviceMutex> mutex = locks.OpenOrCreate(name);
  Holder holder;
  zel::UniqueHandle thread;
};

TEST_F(HeldDeviceMutex, TheWaitGivesUpAtItsTimeLimit) {
  ASSERT_NE(mutex, nullptr);
  Hold(true);
  EXPECT_FALSE(mutex->Acquire(50));
  LetGo();
  EXPECT_TRUE(mutex->Acquire(5000));
  mutex->Release();
}

TEST_F(HeldDeviceMutex, AnAbandonedMutexCountsAsAcquired) {
  ASSERT_NE(mutex, nullptr);
  Hold(false);
  LetGo();
  // The holder thread ended while owning the mutex, and Acquire must report the abandoned mutex as
  // taken.
  EXPECT_TRUE(mutex->Acquire(5000));
  mutex->Release();
}

// The Winlogon value, written and removed by the test.
class AllocateCdroms : public ::testing::Test {
 protected:
  void SetUp() override {
    // The key is created if it is missing, so the value can be written in a fresh prefix.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0,
                              nullptr, 0, KEY_SET_VALUE, nullptr, key.Receive(), nullptr),
              ERROR_SUCCESS);
  }
  // Deleting the value keeps it absent for the next cases and for the other tests that share the
  // prefix.
  void TearDown() override { RegDeleteValueW(key.Get(), L"allocatecdroms"); }
  void Set(DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(RegSetValueExW(key.Get(), L"allocatecdroms", 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
  }
  zel::UniqueRegKey key;
  Win32UserFacts user;
};

TEST_F(AllocateCdroms, IsReadAsTextWhenItIsAString) {
  // sizeof L"1" is four bytes, which includes the terminating wide null.
  Set(REG_SZ, L"1", sizeof L"1");
  EXPECT_EQ(user.AllocateCdroms(), std::optional<std::string>("1"));
}

TEST_F(AllocateCdroms, IsNotReadWhenAbsentOrOfAnotherType) {
  // Deleting first makes the absent case hold whatever state earlier cases left.
  RegDeleteValueW(key.Get(), L"allocatecdroms");
  EXPECT_EQ(user.AllocateCdroms(), std::nullopt);
  DWORD one = 1;
  // A REG_DWORD of 1 must still read as nothing, even though its number is the same.
  Set(REG_DWORD, &one, sizeof one);
  EXPECT_EQ(user.AllocateCdroms(), std::nullopt);
}

}  // namespace
