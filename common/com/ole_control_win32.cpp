/*
 * Registers a control's window class once per module instance and returns the class name for use
 * when creating windows.
 */
#include "common/com/ole_control.h"

namespace zel::com {

const char* RegisterControlWindowClass(const char* name, WNDPROC procedure, HBRUSH background) {
  WNDCLASSA windowClass = {};
  // When GetClassInfoA finds the class already registered, the earlier procedure and brush stay in
  // effect.
  if (!::GetClassInfoA(ModuleInstance(), name, &windowClass)) {
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = ModuleInstance();
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    RegisterClassA(&windowClass);
  }
  return name;
}

}  // namespace zel::com
