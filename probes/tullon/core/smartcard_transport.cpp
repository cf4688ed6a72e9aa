/*
 * Reaches tokens as PC/SC readers: Enumerate lists readers through a short-lived context and keeps
 * those whose names match, Open keeps a context in the device record and connects to the named
 * reader, and Transmit wraps each exchange in a transaction. Close disconnects the card and
 * releases the context, which also covers a record whose connect failed after its context was
 * made.
 */
#include "probes/tullon/core/smartcard_transport.h"

#include <algorithm>
#include <vector>

#include "probes/tullon/core/device_filters.h"
#include "probes/tullon/core/multi_string.h"

namespace zel::tullon {

void SmartCardTransport::Enumerate(char* area, size_t room) {
  MultiStringWriter list(area, room);
  SmartCards& cards = platform_.cards;
  OsHandle context = 0;
  if (cards.EstablishContext(&context) != kOk) return;
  std::vector<char> readers(kReaderListRoom, '\0');
  uint32_t length = static_cast<uint32_t>(readers.size());
  if (cards.ListReaders(context, readers.data(), &length) == kOk) {
    // The returned length is clamped to the buffer, so parsing never reads past kReaderListRoom
    // bytes.
    size_t listed = std::min<size_t>(length, readers.size());
    for (const std::string& name : ParseMultiString(readers.data(), listed)) {
      if (IsTendyronReaderName(name)) list.Append(name);
    }
  }
  cards.ReleaseContext(context);
}

Status SmartCardTransport::Open(const char* name, TokenDevice* device) {
  // A record that already holds a context reuses it rather than making another.
  if (device->context == 0) {
    Status status = platform_.cards.EstablishContext(&device->context);
    if (status != kOk) return status;
  }
  return platform_.cards.Connect(device->context, name, &device->handle);
}

Status SmartCardTransport::Transmit(const uint8_t* command, size_t size, uint8_t* response, size_t* responseLength,
                                    TokenDevice* device) {
  SmartCards& cards = platform_.cards;
  // The first Transmit overwrites *responseLength, so the room is saved here for the retry.
  const size_t capacity = *responseLength;
  cards.BeginTransaction(device->handle);
  Status status = cards.Transmit(device->handle, command, size, response, responseLength);
  // After a card reset the card is reconnected and the command sent once more; any other status is
  // returned as it is.
  if (status == kResetCard) {
    cards.Reconnect(device->handle);
    *responseLength = capacity;
    status = cards.Transmit(device->handle, command, size, response, responseLength);
  }
  cards.EndTransaction(device->handle);
  return status;
}

void SmartCardTransport::Close(TokenDevice* device) {
  if (device->handle != 0) platform_.cards.Disconnect(device->handle);
  if (device->context != 0) platform_.cards.ReleaseContext(device->context);
  device->handle = 0;
  device->context = 0;
}

}  // namespace zel::tullon
