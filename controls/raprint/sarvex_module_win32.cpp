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

// The one class this module serves; DllGetClassObject looks the requested CLSID up in this array
// and calls CreateControl for a match.
const com::ClassEntry kClasses[] = {
    {&CLSID_ctl4RA, &raprint::CreateControl},
};

// registering is true for DllRegisterServer and false for DllUnregisterServer; every %MODULE% in
// the table becomes this module's full path.
bool ApplyClassTable(bool registering) {
  return com::ApplyClassesRootTables(registering, {&raprint::ControlClassTable()}, {{"%MODULE%", com::ModulePath()}});
}

// The class keys go first; if writing them fails, the type library is never touched and E_FAIL is
// returned.
HRESULT RegisterModule() {
  if (!ApplyClassTable(true)) return E_FAIL;
  return com::RegisterModuleTypeLibrary();
}

// Unregistering keeps the same order: class keys first, then the type library.
HRESULT UnregisterModule() {
  if (!ApplyClassTable(false)) return E_FAIL;
  return com::UnregisterModuleTypeLibrary();
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) { return com::OnDllMain(instance, reason); }

STDAPI DllCanUnloadNow() { return com::CanUnloadModule(); }

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  return com::GetClassObjectFromTable(kClasses, ARRAYSIZE(kClasses), clsid, iid, object);
}

STDAPI DllRegisterServer() { return com::RunRegistrationStep(&RegisterModule); }

STDAPI DllUnregisterServer() { return com::RunRegistrationStep(&UnregisterModule); }

}  // extern "C"
