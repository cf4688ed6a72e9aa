// The Windows device-interface classes the probes enumerate.
#pragma once

#include <windows.h>
#include <setupapi.h>

namespace zel::probes {

// GUID_DEVINTERFACE_HID
inline constexpr GUID kHidInterfaceClass = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
// GUID_DEVINTERFACE_CDROM
inline constexpr GUID kCdromInterfaceClass = {0x53F56308, 0xB6BF, 0x11D0, {0x94, 0xF2, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B}};
// GUID_DEVINTERFACE_USB_DEVICE
inline constexpr GUID kUsbDeviceInterfaceClass = {0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};

// SetupDiGetClassDevsA flags: present devices, by interface class.
inline constexpr DWORD kPresentInterfaces = DIGCF_PRESENT | DIGCF_DEVICEINTERFACE;

}  // namespace zel::probes
