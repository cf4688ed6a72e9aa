// The ctl4RA control object (Cctl4RA): Ictl4RA over the control's rules,
// the ActiveX control interfaces and IObjectSafety.
#pragma once

#include <windows.h>
#include <objbase.h>

namespace zel::raprint {

HRESULT CreateControl(IUnknown* outer, REFIID iid, void** object);

// Paints the control: a rectangle around the bounds and the caption
// centred on its baseline.
void DrawControl(HDC dc, const RECT& bounds);

}  // namespace zel::raprint
