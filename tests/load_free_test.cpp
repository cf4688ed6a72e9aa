// Hosts load and free our libraries over and over: the assistant a probe on
// every poll, its scripts a Lua module in every fresh state, a browser a
// control on every page. Every cycle must give back what it took (TLS slots
// and handles) and really unload the library; a runtime that keeps one TLS
// slot per load kills its host after about a thousand.
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "tests/outside_standins.h"

namespace {

// More than the 1,088 TLS slots a process has, so a library that keeps one
// per load fails here by running out as well as by the count. Under Wine a
// control's cycle takes tens of milliseconds; the ten thousand cycles of a
// long run are asked for with ZEL_LOAD_FREE_CYCLES=10000.
constexpr int kDefaultCycles = 1200;

int Cycles() {
  char text[16] = {};
  const DWORD length = GetEnvironmentVariableA("ZEL_LOAD_FREE_CYCLES", text, sizeof text);
  const int cycles = length > 0 && length < sizeof text ? std::atoi(text) : 0;
  return cycles > 0 ? cycles : kDefaultCycles;
}
// Wine and COM make their own first-use allocations on the first loads.
constexpr int kWarmUpCycles = 3;

struct ProcessResources {
  DWORD handles = 0;
  DWORD firstFreeTlsIndex = 0;
};

ProcessResources Measure() {
  ProcessResources resources;
  GetProcessHandleCount(GetCurrentProcess(), &resources.handles);
  resources.firstFreeTlsIndex = TlsAlloc();
  TlsFree(resources.firstFreeTlsIndex);
  return resources;
}

std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path);
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

bool IsLoaded(const std::string& path) { return GetModuleHandleA(path.c_str()) != nullptr; }

template <typename Function>
Function Export(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// One load, use and free; true when the library is gone afterwards.
using Cycle = std::function<bool()>;

void ExpectCyclesGiveEverythingBack(const std::string& name, const Cycle& cycle) {
  for (int i = 0; i < kWarmUpCycles; ++i) ASSERT_TRUE(cycle()) << name << " stays loaded after its warm-up cycle " << i;
  const ProcessResources before = Measure();
  const int cycles = Cycles();
  for (int i = 0; i < cycles; ++i) {
    ASSERT_TRUE(cycle()) << name << " stays loaded after cycle " << i;
  }
  const ProcessResources after = Measure();
  EXPECT_EQ(after.firstFreeTlsIndex, before.firstFreeTlsIndex) << name << " keeps TLS slots";
  EXPECT_EQ(after.handles, before.handles) << name << " keeps handles";
}

Cycle PlainLoad(const std::string& path) {
  return [path] {
    const HMODULE module = LoadLibraryA(path.c_str());
    if (!module) return false;
    FreeLibrary(module);
    return !IsLoaded(path);
  };
}

TEST(LoadFree, ProbesAnswerAndUnload) {
  for (const char* probe : {"Tullon.dll", "Draxel.dll", "Fennor.dll"}) {
    const std::string path = ProgramFolder() + probe;
    ExpectCyclesGiveEverythingBack(probe, [&path] {
      const HMODULE module = LoadLibraryA(path.c_str());
      if (!module) return false;
      using IsTokenInsert = char*(__cdecl*)();
      // With no token present the answer may be empty or null; the call
      // is what matters, with everything it sets up in the library.
      const auto query = Export<IsTokenInsert>(module, "CK_IsTokenInsert");
      if (query) query();
      FreeLibrary(module);
      return query && !IsLoaded(path);
    });
  }
}

TEST(LoadFree, LuaModulesUnloadWithTheirState) {
  const std::string cpath = "package.cpath = [[" + ProgramFolder() + "?.dll]]";
  for (const char* module : {"ivrel", "nesko"}) {
    const std::string path = ProgramFolder() + module + ".dll";
    const std::string chunk = cpath + "\nrequire '" + module + "'";
    ExpectCyclesGiveEverythingBack(module, [&] {
      lua_State* state = luaL_newstate();
      if (!state) return false;
      luaL_openlibs(state);
      const bool required = luaL_dostring(state, chunk.c_str()) == 0 && IsLoaded(path);
      lua_close(state);
      return required && !IsLoaded(path);
    });
  }
}

// The shipped controls, registered for this test and unregistered after it.
class ControlLoadFree : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CoInitialize(nullptr);
    for (const char* control : kControls) ASSERT_TRUE(CallRegistration(control, "DllRegisterServer")) << control;
  }
  static void TearDownTestSuite() {
    for (const char* control : kControls) CallRegistration(control, "DllUnregisterServer");
    CoUninitialize();
  }

  static bool CallRegistration(const char* file, const char* entry) {
    const HMODULE module = LoadLibraryExA((ProgramFolder() + file).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) return false;
    using Registration = HRESULT(STDAPICALLTYPE*)();
    const auto call = Export<Registration>(module, entry);
    const bool done = call && SUCCEEDED(call());
    FreeLibrary(module);
    return done;
  }

  static Cycle CreateAndRelease(const wchar_t* progId, const std::string& file) {
    const std::string path = ProgramFolder() + file;
    return [progId, path] {
      CLSID clsid;
      if (FAILED(CLSIDFromProgID(progId, &clsid))) return false;
      IUnknown* object = nullptr;
      if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                  reinterpret_cast<void**>(&object)))) {
        return false;
      }
      object->Release();
      CoFreeUnusedLibrariesEx(0, 0);
      return !IsLoaded(path);
    };
  }

  static constexpr const char* kControls[] = {"Pellum.ocx", "Sarvex.dll"};
};

TEST_F(ControlLoadFree, ObjectsCreatedAndReleasedLetTheirModuleGo) {
  ExpectCyclesGiveEverythingBack("zelQWCOM11.Store", CreateAndRelease(L"zelQWCOM11.Store", "Pellum.ocx"));
  ExpectCyclesGiveEverythingBack("Pellum's control",
                                 CreateAndRelease(L"ZELQWCOM11.zelQWCOM11Ctrl.1", "Pellum.ocx"));
  ExpectCyclesGiveEverythingBack("Sarvex.ctl4RA", CreateAndRelease(L"Sarvex.ctl4RA", "Sarvex.dll"));
}

TEST(LoadFree, EnvelopeLibraryAndOutsideStandIns) {
  std::vector<std::string> paths = {ProgramFolder() + "Quillon.dll"};
  for (const char* standIn : zel_tests::kOutsideStandIns) paths.push_back(standIn);
  for (const std::string& path : paths) ExpectCyclesGiveEverythingBack(path, PlainLoad(path));
}

}  // namespace
