// Tullon.dll: the Tendyron token probe over the real platform bindings.
#include <windows.h>

#include <new>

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
TullonState* g_state = nullptr;

}  // namespace

extern "C" char* __cdecl CK_IsTokenInsert(void) {
  try {
    if (g_state == nullptr) g_state = new TullonState(g_version);
    return const_cast<char*>(g_state->probe.CountTokens());
  } catch (...) {
    return nullptr;
  }
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    g_version = zel::tullon::ReadOsVersionFacts();
  } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    // Unloaded by FreeLibrary; at process exit the memory goes with it.
    delete g_state;
    g_state = nullptr;
  }
  return TRUE;
}
