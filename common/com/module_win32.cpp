/*
 * Module-wide state shared by every object of the server: the handle recorded at process attach
 * through OnDllMain, and a lock count that is changed only with interlocked operations. The path
 * functions derive from that handle, so they need attach to have run first.
 */
#include "common/com/module.h"

namespace zel::com {
namespace {

HINSTANCE g_instance = nullptr;
LONG g_lockCount = 0;

}  // namespace

void SetModuleInstance(HINSTANCE instance) { g_instance = instance; }
HINSTANCE ModuleInstance() { return g_instance; }

std::string ModulePath() {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(g_instance, path, MAX_PATH);
  // A length equal to MAX_PATH means the path was cut off, so that case, like a failed call, gives
  // an empty string.
  return length > 0 && length < MAX_PATH ? std::string(path, length) : std::string();
}

std::string ModuleDirectory() {
  const std::string path = ModulePath();
  const size_t slash = path.find_last_of('\\');
  // Keeps the backslash: a path ending in \a\b.dll yields its folder ending in \a\.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void LockModule() { InterlockedIncrement(&g_lockCount); }
void UnlockModule() { InterlockedDecrement(&g_lockCount); }
// Exchanging 0 for 0 changes nothing, so this is an atomic read of the count.
LONG ModuleLockCount() { return InterlockedCompareExchange(&g_lockCount, 0, 0); }

BOOL OnDllMain(HINSTANCE instance, DWORD reason) {
  if (reason == DLL_PROCESS_ATTACH) {
    SetModuleInstance(instance);
    // The module needs no thread attach or detach notifications, so the loader is told to skip
    // them.
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

HRESULT RunRegistrationStep(HRESULT (*step)()) {
  try {
    return step();
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CanUnloadModule() { return ModuleLockCount() <= 0 ? S_OK : S_FALSE; }

}  // namespace zel::com
