// The WMI steps shared by the antivirus, processor-id and disk-id queries.
// Each caller holds a multithreaded ComApartment around them.
#pragma once

#include <windows.h>
#include <wbemidl.h>

#include <optional>
#include <string>

#include "lua/ivrel/com_win32.h"

namespace zel_lua {

// Process-wide COM security as the WMI queries expect it; fails once the
// process has already set it.
bool SetWmiProcessSecurity();

// Connects to the namespace and runs the WQL query. Nothing when any step
// failed; otherwise the first object, which is empty when the query found none.
std::optional<ComPtr<IWbemClassObject>> FirstWmiObject(const std::wstring& wmiNamespace, const wchar_t* query);

// The text of one property of a WMI object, in the ANSI code page; "" when it has none.
std::string PropertyText(IWbemClassObject* object, const wchar_t* property);

}  // namespace zel_lua
