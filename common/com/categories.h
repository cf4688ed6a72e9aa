// Component categories through the platform's category manager.
#pragma once

#include <windows.h>

namespace zel::com {

HRESULT RegisterCategory(const GUID& category, LCID locale, const wchar_t* description);
HRESULT RecordClassImplementsCategory(const CLSID& clsid, const GUID& category);
HRESULT RemoveClassImplementsCategory(const CLSID& clsid, const GUID& category);

}  // namespace zel::com
