// State of one in-process COM server: its module handle and the lock count
// that objects and class-factory locks hold while the module must stay
// loaded.
#pragma once

#include <windows.h>

#include <string>

namespace zel::com {

void SetModuleInstance(HINSTANCE instance);
HINSTANCE ModuleInstance();

// Full path of the module file.
std::string ModulePath();
// The module's folder, with a trailing backslash.
std::string ModuleDirectory();

void LockModule();
void UnlockModule();
LONG ModuleLockCount();

// DllMain's work: records the module handle at process attach.
BOOL OnDllMain(HINSTANCE instance, DWORD reason);

// DllRegisterServer and DllUnregisterServer: no exception leaves the
// module, an exception answers E_OUTOFMEMORY.
HRESULT RunRegistrationStep(HRESULT (*step)());

// DllCanUnloadNow's answer: S_OK at a count of 0 or less, otherwise S_FALSE.
HRESULT CanUnloadModule();

}  // namespace zel::com
