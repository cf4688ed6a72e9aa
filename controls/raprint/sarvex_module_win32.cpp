// The module's entry points: the class object, self-registration of the
// class and the type library, and the unload check.
#include <windows.h>

#include "common/com/class_factory.h"
#include "common/com/module.h"
#include "common/com/registry_writer_win32.h"
#include "common/com/type_library.h"
#include "controls/raprint/control_win32.h"
#include "controls/raprint/registration_tables.h"
#include "controls/raprint/sarvex.h"

namespace {

using namespace zel;

const com::ClassEntry kClasses[] = {
    {&CLSID_ctl4RA, &raprint::CreateControl},
};

bool ApplyClassTable(bool registering) {
  com::Win32RegistryWriter writer(HKEY_CLASSES_ROOT);
  const com::Substitutions substitutions = {{"%MODULE%", com::ModulePath()}};
  return registering ? com::RegisterKeys(writer, raprint::ControlClassTable(), substitutions)
                     : com::UnregisterKeys(writer, raprint::ControlClassTable(), substitutions);
}

HRESULT RegisterModule() {
  if (!ApplyClassTable(true)) return E_FAIL;
  return com::RegisterModuleTypeLibrary();
}

HRESULT UnregisterModule() {
  if (!ApplyClassTable(false)) return E_FAIL;
  return com::UnregisterModuleTypeLibrary();
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) {
    com::SetModuleInstance(instance);
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

STDAPI DllCanUnloadNow() { return com::CanUnloadModule(); }

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  return com::GetClassObjectFromTable(kClasses, ARRAYSIZE(kClasses), clsid, iid, object);
}

STDAPI DllRegisterServer() {
  try {
    return RegisterModule();
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

STDAPI DllUnregisterServer() {
  try {
    return UnregisterModule();
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

}  // extern "C"
