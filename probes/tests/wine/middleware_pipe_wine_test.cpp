// The probe's own code over the real named pipes, against the middleware
// stand-in process. Only the administrator question is answered by the
// test (Wine makes everyone an administrator).
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/win/unique_handle.h"
#include "probes/tullon/core/apdu_dialogue.h"
#include "probes/tullon/core/multi_string.h"
#include "probes/tullon/core/token_probe.h"
#include "probes/tullon/platform_win32.h"
#include "testing/win32/process_runner.h"

namespace {

using namespace zel::tullon;

// Device pipe names passed to the middleware process, which the first fixture pairs with type
// codes.
const char kDevice1[] = "\\\\.\\OnKey_Device_01";
const char kDevice2[] = "\\\\.\\OnKey_Device_02";
const char kDevice3[] = "\\\\.\\OnKey_Device_03";

// A standard user; the CD-ROM allocation still comes from the registry.
class StandardUser : public Win32UserFacts {
 public:
  // Only the administrator answer is overridden; every other fact comes from Win32UserFacts.
  bool IsUserAnAdmin() override { return false; }
};

// The real pipe calls, each result kept.
class RecordingPipes : public Win32NamedPipes {
 public:
  Status Call(const std::string& pipeName, const uint8_t* message, size_t size, uint8_t* reply, size_t capacity,
              size_t* received, uint32_t timeoutMs) override {
    // Forwards to the real call and appends its status, so a test can check the sequence of
    // results after Enumerate returns.
    Status status = Win32NamedPipes::Call(pipeName, message, size, reply, capacity, received, timeoutMs);
    results.push_back(status);
    return status;
  }
  std::vector<Status> results;
};

// The middleware stand-in, running until the suite ends.
class Middleware {
 public:
  // The tag includes this process id, so that event names from another test run cannot collide
  // with these. Both events are manual-reset and start unsignalled, and the command line passes
  // the tag before the arguments. If CreateProcessA fails, process_ stays empty and Ready returns
  // false, which fails each SetUp.
  explicit Middleware(const std::string& arguments) : tag_("zel_mw_" + std::to_string(GetCurrentProcessId())) {
    ready_.Reset(CreateEventA(nullptr, TRUE, FALSE, (tag_ + "_ready").c_str()));
    quit_.Reset(CreateEventA(nullptr, TRUE, FALSE, (tag_ + "_quit").c_str()));
    std::string line = zel_testing::Quoted(zel_testing::ThisProgramDirectory() + "token_middleware.exe") + " " +
                       tag_ + " " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
      process_.Reset(info.hProcess);
      // Only the process handle is kept; the thread handle is closed at once.
      CloseHandle(info.hThread);
    }
  }
  ~Middleware() {
    // Signals quit, waits up to 5 seconds for the process to exit, then terminates it.
    SetEvent(quit_.Get());
    if (process_ && WaitForSingleObject(process_.Get(), 5000) != WAIT_OBJECT_0) TerminateProcess(process_.Get(), 1);
  }
  // False without a process; otherwise waits up to 10 seconds for the ready event.
  bool Ready() const { return process_ && WaitForSingleObject(ready_.Get(), 10000) == WAIT_OBJECT_0; }
  zel::UniqueHandle Event(const char* suffix) const {
    // Creates, or opens if it already exists, an auto-reset event named by the tag plus suffix;
    // the tests use these events for the hold, held and release handshake.
    return zel::UniqueHandle(CreateEventA(nullptr, FALSE, FALSE, (tag_ + suffix).c_str()));
  }

 private:
  std::string tag_;
  zel::UniqueHandle ready_;
  zel::UniqueHandle quit_;
  zel::UniqueHandle process_;
};

class MiddlewarePipes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One process serves every test in the suite, started with three devices and their type codes,
    // and is deleted in TearDownTestSuite.
    middleware_ = new Middleware(std::string(kDevice1) + "=3531 " + kDevice2 + "=3533 " + kDevice3 + "=3531");
  }
  static void TearDownTestSuite() {
    delete middleware_;
    middleware_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(middleware_->Ready()); }

  Win32TokenBindings bindings{ReadOsVersionFacts()};
  StandardUser standardUser;
  // Built from bindings and standardUser, which must therefore be declared before platform.
  TokenPlatform platform = bindings.Platform(&standardUser);
  static Middleware* middleware_;
};

Middleware* MiddlewarePipes::middleware_ = nullptr;

TEST_F(MiddlewarePipes, ListTheMiddlewaresDevices) {
  PipeTransport pipe(platform);
  std::vector<char> area(kDeviceListRoom, 'x');
  pipe.Enumerate(area.data(), area.size());
  EXPECT_EQ(ParseMultiString(area.data(), area.size()), (std::vector<std::string>{kDevice1, kDevice2, kDevice3}));
}

TEST_F(MiddlewarePipes, CarryTheDialogueOfEachDevice) {
  PipeTransport pipe(platform);
  TokenDevice device;
  // ReadTypeCodeText receives only device, so the pipe is set as its transport before Open.
  device.transport = &pipe;
  ASSERT_EQ(pipe.Open(kDevice2, &device), kOk);
  EXPECT_EQ(ReadTypeCodeText(device), std::optional<std::string>("3533"));
  pipe.Close(&device);
  EXPECT_EQ(device.handle, 0u);
}

TEST_F(MiddlewarePipes, ADeviceWithoutPipeIsAnUnknownReader) {
  PipeTransport pipe(platform);
  TokenDevice device;
  EXPECT_EQ(pipe.Open("\\\\.\\OnKey_Device_99", &device), kUnknownReader);
  EXPECT_EQ(device.handle, 0u);
}

TEST_F(MiddlewarePipes, TheProbeCountsTheMiddlewaresTokensForAStandardUser) {
  TokenProbe probe(platform);
  const char* text = probe.CountTokens();
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "51,2:53,1");
  // For this standard user, the second slot must hold a PipeTransport.
  PipeTransport* second = dynamic_cast<PipeTransport*>(&probe.Slots().SecondSlotTransport());
  EXPECT_NE(second, nullptr);
}

// Thread exit code is 1 when CountTokens returned text and 0 when it returned null.
DWORD WINAPI CountTokens_Thread(LPVOID parameter) {
  auto* probe = static_cast<TokenProbe*>(parameter);
  return probe->CountTokens() != nullptr ? 1 : 0;
}

TEST_F(MiddlewarePipes, TheProbeWaitsWhileTheMiddlewareHoldsADevicesMutex) {
  zel::UniqueHandle hold = middleware_->Event("_hold");
  zel::UniqueHandle held = middleware_->Event("_held");
  zel::UniqueHandle release = middleware_->Event("_release");
  // hold makes the middleware take a device's mutex and signal held. The counting thread must
  // still be running after 700 ms, and must finish with a result within 10 seconds of release.
  SetEvent(hold.Get());
  ASSERT_EQ(WaitForSingleObject(held.Get(), 5000), WAIT_OBJECT_0);

  TokenProbe probe(platform);
  zel::UniqueHandle caller(CreateThread(nullptr, 0, CountTokens_Thread, &probe, 0, nullptr));
  ASSERT_TRUE(caller);
  EXPECT_EQ(WaitForSingleObject(caller.Get(), 700), static_cast<DWORD>(WAIT_TIMEOUT));
  SetEvent(release.Get());
  ASSERT_EQ(WaitForSingleObject(caller.Get(), 10000), WAIT_OBJECT_0);
  DWORD counted = 0;
  GetExitCodeThread(caller.Get(), &counted);
  EXPECT_EQ(counted, 1u);
}

class BusyMiddleware : public ::testing::Test {
 protected:
  // --busy starts the process with its list pipe busy.
  static void SetUpTestSuite() { middleware_ = new Middleware("--busy"); }
  static void TearDownTestSuite() {
    delete middleware_;
    middleware_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(middleware_->Ready()); }
  static Middleware* middleware_;
};

Middleware* BusyMiddleware::middleware_ = nullptr;

TEST_F(BusyMiddleware, ABusyListPipeContributesNothing) {
  Win32TokenBindings bindings{ReadOsVersionFacts()};
  RecordingPipes pipes;
  TokenPlatform real = bindings.Platform();
  // The real platform, with every member kept except the pipes, which are replaced by the
  // recording wrapper.
  TokenPlatform platform{real.devices, real.hid,  real.files, pipes,      real.scsi,
                         real.cards,   real.user, real.locks, real.clock, real.version};
  PipeTransport pipe(platform);
  std::vector<char> area(kDeviceListRoom, 'x');
  pipe.Enumerate(area.data(), area.size());
  EXPECT_TRUE(ParseMultiString(area.data(), area.size()).empty());
  // The first byte must be NUL, so an empty list was written rather than the 'x' fill left in
  // place.
  EXPECT_EQ(area[0], '\0');
  // Windows answers a busy pipe with ERROR_PIPE_BUSY, and the call is made
  // five times; Wine's CallNamedPipeA waits out its time-out and answers
  // ERROR_SEM_TIMEOUT, which ends the attempts at once.
  ASSERT_FALSE(pipes.results.empty());
  ASSERT_LE(pipes.results.size(), 5u);
  // Whatever status ends the attempts, every status before it must be kPipeBusy, and the last must
  // not be kOk.
  for (size_t i = 0; i + 1 < pipes.results.size(); ++i) EXPECT_EQ(pipes.results[i], kPipeBusy);
  EXPECT_NE(pipes.results.back(), kOk);
}

}  // namespace
