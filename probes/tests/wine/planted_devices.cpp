/*
 * Writes registry keys under HKEY_LOCAL_MACHINE so that tests see devices that are not present.
 * For each instance it writes an Enum key carrying the class and hardware ids, and an interface
 * key under the interface class's DeviceClasses key that points back to it. Each planted serial is
 * a fixed mark followed by a running counter; removal finds planted interfaces by that mark in
 * their DeviceInstance value. The constructor and destructor both call RemoveAll, which also
 * deletes Enum keys recorded in instances_ whose interface was never written.
 */
#include "probes/tests/wine/planted_devices.h"

#include <cctype>
#include <cstdio>
#include <utility>

#include "common/win/unique_handle.h"
#include "probes/common/device_interface_classes_win32.h"

namespace probes_test {

namespace {

using zel::probes::kCdromInterfaceClass;
using zel::probes::kUsbDeviceInterfaceClass;

constexpr char kEnumKey[] = "System\\CurrentControlSet\\Enum";
constexpr char kDeviceClassesKey[] = "System\\CurrentControlSet\\Control\\DeviceClasses";
constexpr SetupClass kUsbSetupClass = {"{36FC9E60-C465-11CF-8056-444553540000}", "USB"};
constexpr SetupClass kCdromSetupClass = {"{4D36E965-E325-11CE-BFC1-08002BE10318}", "CDROM"};
// Every planted instance's serial begins with it; removal looks for it.
constexpr char kSerialMark[] = "ZELPLANTED";

std::string GuidText(const GUID& guid) {
  // Braced GUID in upper-case hex, 38 characters plus NUL, within the 40-byte buffer.
  char text[40];
  std::snprintf(text, sizeof text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return text;
}

bool CreateKey(const std::string& path, zel::UniqueRegKey* key) {
  // Creates or opens the path below HKEY_LOCAL_MACHINE with full access, into key.
  return RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key->Receive(),
                         nullptr) == ERROR_SUCCESS;
}

bool SetText(HKEY key, const char* name, DWORD type, const std::string& data) {
  // The stored size counts the string's terminating NUL.
  return RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.c_str()),
                        static_cast<DWORD>(data.size() + 1)) == ERROR_SUCCESS;
}

std::string MultiString(const std::vector<std::string>& texts) {
  std::string joined;
  // Each text is followed by a NUL, e.g. {"a","b"} gives "a\0b\0".
  for (const std::string& text : texts) joined += text + '\0';
  return joined;  // SetText adds the closing empty name
}

std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The interface key's name as SetupAPI forms it from the symbolic link
// "\\?\<instance id with # for \>#<class>".
std::string InterfaceKeyName(const std::string& instanceId, const GUID& interfaceClass) {
  // E.g. instance "USB\X\S1" gives "##?#USB#X#S1#{guid}": every backslash, including those inside
  // the instance id, becomes '#'.
  std::string name = "##?#" + instanceId + "#" + GuidText(interfaceClass);
  for (char& c : name) {
    if (c == '\\') c = '#';
  }
  return name;
}

// "<device part>" of "USB\<device part>&REV_xxxx", the way USB instance ids
// leave out the revision.
std::string UsbDevicePart(const std::string& hardwareId) {
  // For "USB\VID_1&PID_2&REV_0100" the part is "VID_1&PID_2". With no backslash, find returns npos
  // and npos + 1 wraps to 0, so the whole text is used; the revision search ignores case.
  std::string part = hardwareId.substr(hardwareId.find('\\') + 1);
  size_t revision = UpperCase(part).find("&REV_");
  return revision == std::string::npos ? part : part.substr(0, revision);
}

bool IsPlantedInstance(const std::string& instanceId) {
  // A backslash plus the mark, compared in upper case, finds the mark at the start of a path
  // component whatever its case; an empty id never matches.
  return UpperCase(instanceId).find(std::string("\\") + kSerialMark) != std::string::npos;
}

// The device instance an interface key belongs to, or "".
std::string DeviceInstanceOf(HKEY classKey, const char* interfaceName) {
  zel::UniqueRegKey key;
  if (RegOpenKeyExA(classKey, interfaceName, 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS) return "";
  char instance[1024] = {};
  DWORD type = 0;
  // One byte is held back so the zeroed buffer stays NUL-terminated even if the stored text is
  // not.
  DWORD size = sizeof instance - 1;
  if (RegQueryValueExA(key.Get(), "DeviceInstance", nullptr, &type, reinterpret_cast<BYTE*>(instance), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ) {
    return "";
  }
  return instance;
}

// Subkey names of a key, as RegEnumKeyExA lists them.
std::vector<std::string> SubkeysOf(HKEY key) {
  std::vector<std::string> names;
  char name[1024];
  for (DWORD index = 0;; ++index) {
    DWORD length = sizeof name;
    // Listing stops at the first failure; length comes back without the NUL.
    if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  return names;
}

// A key with everything below it.
void DeleteKeyTree(HKEY parent, const std::string& name) {
  zel::UniqueRegKey key;
  if (RegOpenKeyExA(parent, name.c_str(), 0, KEY_ALL_ACCESS, key.Receive()) != ERROR_SUCCESS) return;
  // Children go first because RegDeleteKeyA removes only keys without subkeys; the key is closed
  // before its own entry is deleted.
  for (const std::string& child : SubkeysOf(key.Get())) DeleteKeyTree(key.Get(), child);
  key.Reset();
  RegDeleteKeyA(parent, name.c_str());
}

// An instance's Enum key; its device and enumerator keys too once nothing
// else is below them.
void RemoveInstance(const std::string& instanceId) {
  std::string enumPath = std::string(kEnumKey) + "\\" + instanceId;
  DeleteKeyTree(HKEY_LOCAL_MACHINE, enumPath);
  // Walks up one component at a time while the cut lies past the Enum prefix: from
  // Enum\USB\DEV\SER it tries Enum\USB\DEV, then Enum\USB, and stops there. The first failed
  // delete, such as a key that still has other children, also stops it.
  for (size_t cut = enumPath.rfind('\\'); cut > sizeof kEnumKey - 1; cut = enumPath.rfind('\\')) {
    enumPath.resize(cut);
    if (RegDeleteKeyA(HKEY_LOCAL_MACHINE, enumPath.c_str()) != ERROR_SUCCESS) break;
  }
}

// Deletes the interface keys of planted instances under one class, and the
// instances' Enum keys with their emptied parents.
void RemovePlantedInterfaces(const GUID& interfaceClass) {
  const std::string classPath = std::string(kDeviceClassesKey) + "\\" + GuidText(interfaceClass);
  zel::UniqueRegKey classKey;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, classPath.c_str(), 0, KEY_ALL_ACCESS, classKey.Receive()) != ERROR_SUCCESS) {
    return;
  }
  // Pairs of interface key name and the instance it names; deletion happens in a second pass over
  // them.
  std::vector<std::pair<std::string, std::string>> planted;  // interface key, instance
  for (const std::string& name : SubkeysOf(classKey.Get())) {
    std::string instance = DeviceInstanceOf(classKey.Get(), name.c_str());
    if (IsPlantedInstance(instance)) planted.emplace_back(name, instance);
  }
  for (const auto& [interfaceName, instance] : planted) {
    DeleteKeyTree(classKey.Get(), interfaceName);
    RemoveInstance(instance);
  }
  classKey.Reset();
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, classPath.c_str());  // only when empty
}

}  // namespace

// Removal goes by the serial mark rather than by instances_, so this also clears instances left in
// the registry by an earlier run.
PlantedDevices::PlantedDevices() { RemoveAll(); }

PlantedDevices::~PlantedDevices() { RemoveAll(); }

void PlantedDevices::RemoveAll() {
  RemovePlantedInterfaces(kUsbDeviceInterfaceClass);
  RemovePlantedInterfaces(kCdromInterfaceClass);
  // Instances whose interface could not be planted.
  for (const std::string& instance : instances_) RemoveInstance(instance);
  instances_.clear();
}

// The counter is pre-incremented, so serials run ZELPLANTED1, ZELPLANTED2 and so on.
std::string PlantedDevices::NextSerial() { return kSerialMark + std::to_string(++planted_); }

bool PlantedDevices::UsbDevice(const std::vector<std::string>& hardwareIds) {
  // Without a hardware id no instance id can be formed, so nothing is planted or recorded.
  if (hardwareIds.empty()) return false;
  // E.g. {"USB\VID_1&PID_2&REV_0100"} gives instance "USB\VID_1&PID_2\ZELPLANTED1".
  const std::string instanceId = "USB\\" + UsbDevicePart(hardwareIds.front()) + "\\" + NextSerial();
  return Plant(kUsbDeviceInterfaceClass, kUsbSetupClass, instanceId, hardwareIds);
}

bool PlantedDevices::CdromDrive(const std::string& enumerator, const std::string& vendor,
                                const std::string& product, const std::string& revision) {
  // The only hardware id is the enumerator plus this device part, without the serial.
  const std::string device = "CdRom&Ven_" + vendor + "&Prod_" + product + "&Rev_" + revision;
  const std::string instanceId = enumerator + "\\" + device + "\\" + NextSerial();
  return Plant(kCdromInterfaceClass, kCdromSetupClass, instanceId, {enumerator + "\\" + device});
}

bool PlantedDevices::Plant(const GUID& interfaceClass, const SetupClass& setupClass, const std::string& instanceId,
                           const std::vector<std::string>& hardwareIds) {
  // Recorded before any write, so RemoveAll can delete a partly written Enum key.
  instances_.push_back(instanceId);
  zel::UniqueRegKey device;
  if (!CreateKey(std::string(kEnumKey) + "\\" + instanceId, &device) ||
      !SetText(device.Get(), "ClassGUID", REG_SZ, setupClass.guid) ||
      !SetText(device.Get(), "Class", REG_SZ, setupClass.name) ||
      !SetText(device.Get(), "HardwareID", REG_MULTI_SZ, MultiString(hardwareIds))) {
    return false;
  }
  const std::string interfacePath = std::string(kDeviceClassesKey) + "\\" + GuidText(interfaceClass) + "\\" +
                                    InterfaceKeyName(instanceId, interfaceClass);
  zel::UniqueRegKey interfaceKey;
  zel::UniqueRegKey reference;
  zel::UniqueRegKey control;
  const DWORD linked = 1;
  // Writes the interface key, its "#" subkey with the symbolic link and its Control subkey with
  // Linked set to 1, stopping at the first failure. The link is "\\?\" plus the key name after its
  // four-character "##?#" prefix.
  return CreateKey(interfacePath, &interfaceKey) &&
         SetText(interfaceKey.Get(), "DeviceInstance", REG_SZ, instanceId) &&
         CreateKey(interfacePath + "\\#", &reference) &&
         SetText(reference.Get(), "SymbolicLink", REG_SZ, "\\\\?\\" + InterfaceKeyName(instanceId, interfaceClass).substr(4)) &&
         CreateKey(interfacePath + "\\#\\Control", &control) &&
         RegSetValueExA(control.Get(), "Linked", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&linked),
                        sizeof linked) == ERROR_SUCCESS;
}

}  // namespace probes_test
