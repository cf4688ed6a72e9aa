/*
 * Decides which transport fills the middle of three slots, then either joins every slot's device
 * names into one multi-string list or finds the slot that lists a name and opens the device
 * through it. Slot 0 is the HID transport, slot 1 is the CD-ROM or pipe transport held in second_,
 * and every other index is the smart-card transport. BuildDeviceList refreshes the slot 1 choice
 * before it lists names. OpenByName uses whatever choice was made last.
 */
#include "probes/tullon/core/transport_slots.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "probes/tullon/core/multi_string.h"

namespace zel::tullon {

namespace {

constexpr int kSlotCount = 3;

// Compares after tolower; the unsigned char cast keeps bytes above 127 from reaching tolower as
// negative values, which would be undefined.
bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

SecondSlot ChooseSecondSlot(bool isAdministrator, const std::optional<std::string>& allocateCdroms) {
  if (isAdministrator) return SecondSlot::kCdrom;
  return EqualsIgnoringCase(allocateCdroms.value_or("0"), "0") ? SecondSlot::kMiddlewarePipe : SecondSlot::kCdrom;
}

TransportSlots::TransportSlots(TokenPlatform& platform)
    : platform_(platform), hid_(platform), cdrom_(platform), pipe_(platform), cards_(platform), second_(&pipe_) {}

void TransportSlots::ChooseSecondSlotTransport() {
  // The admin answer is cached after the first query, but a non-administrator's allocatecdroms
  // value is read again on every call, so a changed setting shows at the next list.
  if (!isAdministrator_) isAdministrator_ = platform_.user.IsUserAnAdmin();
  std::optional<std::string> allocateCdroms;
  if (!*isAdministrator_) allocateCdroms = platform_.user.AllocateCdroms();
  TokenTransport* chosen = ChooseSecondSlot(*isAdministrator_, allocateCdroms) == SecondSlot::kCdrom
                               ? static_cast<TokenTransport*>(&cdrom_)
                               : static_cast<TokenTransport*>(&pipe_);
  // The swap happens only when the choice changed, and readers of second_ see either the old or
  // the new transport.
  if (chosen != second_.load()) second_.exchange(chosen);
}

TokenTransport* TransportSlots::Slot(int index) {
  switch (index) {
    case 0:
      return &hid_;
    case 1:
      return second_.load();
    default:
      return &cards_;
  }
}

void TransportSlots::BuildDeviceList(char* area) {
  ChooseSecondSlotTransport();
  size_t used = 0;
  // Slots are listed in index order, so HID names come first, then slot 1's names, then the
  // readers.
  for (int slot = 0; slot < kSlotCount; ++slot) {
    // Each transport writes over the closing empty name of the previous.
    Slot(slot)->Enumerate(area + used, kDeviceListRoom - used);
    used += MultiStringNamesLength(area + used, kDeviceListRoom - used);
  }
}

Status TransportSlots::OpenByName(const char* name, TokenDevice* device) {
  // Each slot enumerates afresh into a zeroed buffer, so a device that went away since the list
  // was built is no longer found; slot 1 is not chosen again here.
  std::vector<char> scratch(kDeviceListRoom);
  for (int slot = 0; slot < kSlotCount; ++slot) {
    TokenTransport* transport = Slot(slot);
    std::fill(scratch.begin(), scratch.end(), '\0');
    transport->Enumerate(scratch.data(), scratch.size());
    for (const std::string& listed : ParseMultiString(scratch.data(), scratch.size())) {
      // The first case-insensitive match wins; the caller's text, not the listed spelling, is
      // passed to Open.
      if (EqualsIgnoringCase(listed, name)) {
        device->transport = transport;
        return transport->Open(name, device);
      }
    }
  }
  return kNoSmartCard;
}

}  // namespace zel::tullon
