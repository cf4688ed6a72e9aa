// Device names as each transport lists them.
#pragma once

namespace probes_test {

// Its product digits pass the HID filter: the second digit is 3 and the third is 1.
inline constexpr char kHidPath[] = "\\\\?\\hid#vid_1780&pid_0312#7&1a2b3c&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
// A second HID path that also passes, so two HID tokens can be present together.
inline constexpr char kHidPath2[] = "\\\\?\\hid#vid_1780&pid_0412#7&4d5e6f&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
// Carries the vendor mark and the revision 1.00 that the CD-ROM filter needs.
inline constexpr char kCdromPath[] =
    "\\\\?\\usbstor#cdrom&ven_tendyron&prod_onkey&rev_1.00#8&2a3b&0#{53f56308-b6bf-11d0-94f2-00a0c91efb8b}";
inline constexpr char kPipeDevice[] = "\\\\.\\OnKey_Device_01";
inline constexpr char kPipeDevice2[] = "\\\\.\\OnKey_Device_02";
inline constexpr char kPipeDevice3[] = "\\\\.\\OnKey_Device_03";
inline constexpr char kReader[] = "Tendyron Tendyron Token 0";

}  // namespace probes_test
