// zelQWCOM11: the drawn ActiveX control (no scriptable members, safe for
// untrusted callers and data) and its one property page.
#pragma once

#include <windows.h>
#include <objbase.h>

namespace zel::certstore {

// {6D4F2A73-FEC9-4D4F-AD67-6A304C6DE9DC}
constexpr CLSID CLSID_zelQWCOM11PropPage = {
    0x6D4F2A73, 0xFEC9, 0x4D4F, {0xAD, 0x67, 0x6A, 0x30, 0x4C, 0x6D, 0xE9, 0xDC}};

// Persisted state: the version number 1.0 only.
constexpr DWORD kControlPersistVersion = 0x10000;

HRESULT CreateControl(IUnknown* outer, REFIID iid, void** object);
HRESULT CreatePropertyPage(IUnknown* outer, REFIID iid, void** object);

// White fill, then the inscribed ellipse with the current pen and brush.
void DrawControl(HDC dc, const RECT& bounds);

}  // namespace zel::certstore
