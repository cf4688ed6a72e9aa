// The probe's three transport slots (HID; CD-ROM or middleware pipe; PC/SC),
// the device name list built over them and opening a device by name.
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "probes/tullon/core/cdrom_transport.h"
#include "probes/tullon/core/hid_transport.h"
#include "probes/tullon/core/pipe_transport.h"
#include "probes/tullon/core/smartcard_transport.h"

namespace zel::tullon {

inline constexpr size_t kDeviceListRoom = 1024;

enum class SecondSlot { kCdrom, kMiddlewarePipe };

// An administrator opens CD-ROM drives himself; so does a standard user
// where Winlogon allocates CD-ROM drives to the interactive user
// ("allocatecdroms" other than "0"). Everyone else goes through the
// middleware. An unreadable value counts as "0".
SecondSlot ChooseSecondSlot(bool isAdministrator, const std::optional<std::string>& allocateCdroms);

class TransportSlots {
 public:
  explicit TransportSlots(TokenPlatform& platform);

  // Fills the 1024-byte area with the names of all three slots in order,
  // choosing the second slot's transport first.
  void BuildDeviceList(char* area);

  // kNoSmartCard when no slot lists the name any more.
  Status OpenByName(const char* name, TokenDevice* device);

  TokenTransport& SecondSlotTransport() const { return *second_.load(); }

 private:
  void ChooseSecondSlotTransport();
  TokenTransport* Slot(int index);

  TokenPlatform& platform_;
  HidTransport hid_;
  CdromTransport cdrom_;
  PipeTransport pipe_;
  SmartCardTransport cards_;
  std::atomic<TokenTransport*> second_;
  std::optional<bool> isAdministrator_;  // asked once per process
};

}  // namespace zel::tullon
