// The module's entry points: class objects from the control's factories
// and the object table, self-registration and the unload check.
#include <windows.h>
#include <olectl.h>

#include "common/com/categories.h"
#include "common/com/class_factory.h"
#include "common/com/module.h"
#include "common/com/registry_writer_win32.h"
#include "common/com/type_library.h"
#include "controls/certstore/control_win32.h"
#include "controls/certstore/pellum.h"
#include "controls/certstore/registration_tables.h"
#include "controls/certstore/store_win32.h"

namespace {

using namespace zel;
using namespace zel::certstore;

// The locale under which the safety category descriptions are registered.
constexpr LCID kCategoryLocale = 0x409;

// CATID_SafeForInitializing and CATID_SafeForScripting.
const GUID kSafeForInitializing = {0x7DD95802, 0x9882, 0x11CF, {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}};
const GUID kSafeForScripting = {0x7DD95801, 0x9882, 0x11CF, {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}};

// The control module's factories, asked first.
const com::ClassEntry kControlClasses[] = {
    {&CLSID_zelQWCOM11, &CreateControl},
    {&CLSID_zelQWCOM11PropPage, &CreatePropertyPage},
};

// The COM module's object table.
const com::ClassEntry kObjectTable[] = {
    {&CLSID_Store, &CStore::Create},
};

// Passes the tables and the module's placeholder values to com::ApplyClassesRootTables;
// registering chooses between writing and removing.
bool ApplyTables(bool registering, std::initializer_list<const std::vector<com::RegKey>*> tables) {
  return com::ApplyClassesRootTables(registering, tables, ModuleSubstitutions());
}

HRESULT RegisterModule() {
  // The AppID result is ignored. The Store class table is the first step whose failure stops the
  // run, and it returns E_FAIL.
  ApplyTables(true, {&AppIdTable()});
  if (!ApplyTables(true, {&StoreClassTable()})) return E_FAIL;
  HRESULT hr = com::RegisterModuleTypeLibrary();
  if (FAILED(hr)) return hr;
  if (FAILED(com::RegisterModuleTypeLibrary())) return SELFREG_E_TYPELIB;
  // The control and property page keys are applied together, and a failure returns
  // SELFREG_E_CLASS.
  if (!ApplyTables(true, {&ControlClassTable(), &PropertyPageClassTable()})) return SELFREG_E_CLASS;
  const std::pair<const GUID*, const wchar_t*> categories[] = {
      {&kSafeForInitializing, L"Controls safely initializable from persistent data!"},
      {&kSafeForScripting, L"Controls safely scriptable!"},
  };
  // Each category is registered first, and the Store class is recorded as implementing it only if
  // that worked. The first failure is returned and any remaining category is skipped.
  for (const auto& [category, description] : categories) {
    hr = com::RegisterCategory(*category, kCategoryLocale, description);
    if (SUCCEEDED(hr)) hr = com::RecordClassImplementsCategory(CLSID_Store, *category);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT UnregisterModule() {
  ApplyTables(false, {&AppIdTable()});
  if (!ApplyTables(false, {&StoreClassTable()})) return E_FAIL;
  HRESULT hr = com::UnregisterModuleTypeLibrary();
  if (FAILED(hr)) return hr;
  if (FAILED(com::UnregisterModuleTypeLibrary())) return SELFREG_E_TYPELIB;
  if (!ApplyTables(false, {&ControlClassTable(), &PropertyPageClassTable()})) return SELFREG_E_CLASS;
  // The category descriptions stay: other classes may implement them.
  for (const GUID* category : {&kSafeForInitializing, &kSafeForScripting}) {
    // Only the Store class's membership is removed; a failure ends the loop with that result.
    hr = com::RemoveClassImplementsCategory(CLSID_Store, *category);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace

extern "C" {

// Hands attach and detach notices to the shared COM module code.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) { return com::OnDllMain(instance, reason); }

STDAPI DllCanUnloadNow() { return com::CanUnloadModule(); }

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  // The control and property page classes are tried first. Any failure there, including an unknown
  // class, falls through to the object table, whose result is returned.
  if (SUCCEEDED(com::GetClassObjectFromTable(kControlClasses, ARRAYSIZE(kControlClasses), clsid, iid, object))) {
    return S_OK;
  }
  return com::GetClassObjectFromTable(kObjectTable, ARRAYSIZE(kObjectTable), clsid, iid, object);
}

// Both entry points pass their step to com::RunRegistrationStep instead of running it directly.
STDAPI DllRegisterServer() { return com::RunRegistrationStep(&RegisterModule); }

STDAPI DllUnregisterServer() { return com::RunRegistrationStep(&UnregisterModule); }

}  // extern "C"
