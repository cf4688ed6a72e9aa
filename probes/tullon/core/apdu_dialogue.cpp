/*
 * Runs the APDU dialogue over a TokenDevice's transport to read a token's type code and turn it
 * into an entry code. Exchange sends one command through the transport, follows a lone 61 xx
 * answer with a single GET RESPONSE, and splits the status word from the data; every other step is
 * built on it. ReadTypeCodeText selects the application, falling back to the second one, then
 * reads the identity record in chunks and checks its first four bytes against the known marks
 * before it asks for the token information, so a failure at any step gives nothing. EntryCodeOf
 * then maps the hex text to 51, 52, 53 or 0.
 */
#include "probes/tullon/core/apdu_dialogue.h"

#include <algorithm>

#include "common/hex.h"

namespace zel::tullon {

namespace {

const std::vector<uint8_t> kSelectApplication = {0x00, 0xA4, 0x00, 0x00, 0x02, 0xA3, 0x12};
const std::vector<uint8_t> kSelectApplicationFallback = {0x00, 0xA4, 0x00, 0x00, 0x02, 0xDF, 0x20};
const std::vector<uint8_t> kSelectIdentityFile = {0x00, 0xA4, 0x00, 0x00, 0x02, 0xA3, 0x10};
const std::vector<uint8_t> kTokenInformation = {0xF0, 0xF6, 0x00, 0x00, 0x00};
constexpr uint8_t kResponsePending = 0x61;
constexpr size_t kTypeCodeOffset = 64;
const char* const kIdentityMarks[] = {"9309", "9321", "9350"};

bool Transmit(TokenDevice& device, const std::vector<uint8_t>& command, std::vector<uint8_t>* response) {
  // The buffer is sized to kExchangeCapacity and that size goes in as the room; the transport
  // writes the real answer length back into length.
  response->assign(kExchangeCapacity, 0);
  size_t length = response->size();
  Status status = device.transport->Transmit(command.data(), command.size(), response->data(), &length, &device);
  if (status != kOk) return false;
  // The min keeps the vector within the bytes the buffer held, even if the transport reports a
  // larger length.
  response->resize(std::min(length, kExchangeCapacity));
  return true;
}

// The offset is split big-endian into P1 and P2, and wanted is cut to one byte, so callers must
// keep it at or below kReadBinaryChunk (238).
std::vector<uint8_t> ReadBinary(size_t offset, size_t wanted) {
  return {0x00, 0xB0, static_cast<uint8_t>(offset >> 8), static_cast<uint8_t>(offset & 0xFF),
          static_cast<uint8_t>(wanted)};
}

bool Succeeds(TokenDevice& device, const std::vector<uint8_t>& command) {
  return Exchange(device, command).status == kStatusSuccess;
}

bool ReadIdentityRecord(TokenDevice& device, std::vector<uint8_t>* record) {
  if (!Succeeds(device, kSelectIdentityFile)) return false;
  record->clear();
  while (record->size() < kIdentityRecordLength) {
    // The 18-byte record fits in one 238-byte chunk, so one read usually ends the loop; after a
    // short answer, the next read starts at the count of bytes already held.
    size_t wanted = std::min(kReadBinaryChunk, kIdentityRecordLength - record->size());
    ApduAnswer answer = Exchange(device, ReadBinary(record->size(), wanted));
    // A read that brings nothing would never end the loop.
    if (answer.status != kStatusSuccess || answer.data.empty()) return false;
    // A longer answer is cut, so the record never grows past 18 bytes.
    size_t taken = std::min(answer.data.size(), kIdentityRecordLength - record->size());
    record->insert(record->end(), answer.data.begin(), answer.data.begin() + taken);
  }
  return true;
}

bool HasIdentityMark(const std::vector<uint8_t>& record) {
  // The record is always 18 bytes long here, because ReadIdentityRecord returns true only when the
  // record is full, so these four bytes exist.
  std::string mark(record.begin(), record.begin() + 4);
  return std::any_of(std::begin(kIdentityMarks), std::end(kIdentityMarks),
                     [&](const char* known) { return mark == known; });
}

}  // namespace

ApduAnswer Exchange(TokenDevice& device, const std::vector<uint8_t>& command) {
  ApduAnswer answer;
  if (device.transport == nullptr) return answer;
  std::vector<uint8_t> response;
  if (!Transmit(device, command, &response)) return answer;
  // GET RESPONSE is sent only when the answer is exactly two bytes with SW1 61, and only once; its
  // answer replaces the first one.
  if (response.size() == 2 && response[0] == kResponsePending) {
    const std::vector<uint8_t> getResponse = {0x00, 0xC0, 0x00, 0x00, response[1]};
    if (!Transmit(device, getResponse, &response)) return answer;
  }
  if (response.size() < 2) return answer;
  // For example, a trailing 90 00 gives 0x90 * 256 + 0x00 = 0x9000, which is kStatusSuccess.
  answer.status = response[response.size() - 2] * 256 + response[response.size() - 1];
  answer.data.assign(response.begin(), response.end() - 2);
  return answer;
}

std::optional<std::string> ReadTypeCodeText(TokenDevice& device) {
  if (!Succeeds(device, kSelectApplication) && !Succeeds(device, kSelectApplicationFallback)) return std::nullopt;
  std::vector<uint8_t> record;
  if (!ReadIdentityRecord(device, &record) || !HasIdentityMark(record)) return std::nullopt;
  ApduAnswer information = Exchange(device, kTokenInformation);
  if (information.status != kStatusSuccess) return std::nullopt;
  // Padding or trimming to 256 bytes makes bytes 64 and 65 exist even after a short answer; the
  // missing bytes read as zero.
  information.data.resize(kTokenInformationKept, 0);
  return zel::HexEncode(information.data.data() + kTypeCodeOffset, 2);
}

int EntryCodeOf(const std::string& typeCodeText) {
  // The type code bytes are the entry code's two digits as characters.
  for (int code : kEntryCodes) {
    std::string digits = std::to_string(code);
    // For code 51, the digits "51" are the bytes 0x35 0x31, which encode to "3531".
    if (typeCodeText == zel::HexEncode(reinterpret_cast<const uint8_t*>(digits.data()), digits.size())) return code;
  }
  return 0;
}

}  // namespace zel::tullon
