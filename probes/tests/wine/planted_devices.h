// Devices planted in the test prefix's registry the way SetupAPI under Wine
// enumerates them: an Enum key for the device instance (its setup class and
// hardware ids) and a DeviceClasses key for its interface, marked linked so
// that it counts as present. The prefix is shared by every Wine test of the
// build tree, so each planter removes what it planted, and what SetupAPI
// wrote beside it, when it goes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace probes_test {

// A device setup class as the Enum key names it.
struct SetupClass {
  const char* guid;
  const char* name;
};

class PlantedDevices {
 public:
  PlantedDevices();
  ~PlantedDevices();
  PlantedDevices(const PlantedDevices&) = delete;
  PlantedDevices& operator=(const PlantedDevices&) = delete;

  // A USB device (interface class GUID_DEVINTERFACE_USB_DEVICE) with these
  // hardware ids, most specific first. False when the registry refused.
  bool UsbDevice(const std::vector<std::string>& hardwareIds);

  // A CD-ROM interface (GUID_DEVINTERFACE_CDROM) of the device instance
  // "<enumerator>\CdRom&Ven_<vendor>&Prod_<product>&Rev_<revision>\<serial>".
  bool CdromDrive(const std::string& enumerator, const std::string& vendor, const std::string& product,
                  const std::string& revision = "1.00");

  // Removes every planted device, including those of an earlier run that
  // ended before it could clean up.
  void RemoveAll();

 private:
  bool Plant(const GUID& interfaceClass, const SetupClass& setupClass, const std::string& instanceId,
             const std::vector<std::string>& hardwareIds);
  std::string NextSerial();

  int planted_ = 0;
  std::vector<std::string> instances_;
};

}  // namespace probes_test
