// Tullon.dll: the Tendyron token probe over the real platform bindings.
#include <windows.h>

#include <memory>

#include "probes/common/probe_export.h"
#include "probes/tullon/core/token_probe.h"
#include "probes/tullon/platform_win32.h"

namespace {

using zel::tullon::OsVersionFacts;

// The probe state lives from the first call until the library is unloaded.
struct TullonState {
  explicit TullonState(OsVersionFacts version) : bindings(version), platform(bindings.Platform()), probe(platform) {}

  zel::tullon::Win32TokenBindings bindings;
  zel::tullon::TokenPlatform platform;
  zel::tullon::TokenProbe probe;
};

OsVersionFacts g_version;  // read once when the library is loaded
std::unique_ptr<TullonState> g_state;

}  // namespace

extern "C" char* __cdecl CK_IsTokenInsert(void) {
  try {
    if (!g_state) g_state = std::make_unique<TullonState>(g_version);
    return const_cast<char*>(g_state->probe.CountTokens());
  } catch (...) {
    return nullptr;
  }
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    g_version = zel::tullon::ReadOsVersionFacts();
  } else if (reason == DLL_PROCESS_DETACH) {
    // Unloaded by FreeLibrary: the state goes now. At process exit the
    // memory goes with the process, and nothing of it is torn down.
    if (reserved == nullptr) {
      g_state.reset();
    } else {
      static_cast<void>(g_state.release());
    }
  }
  return TRUE;
}
