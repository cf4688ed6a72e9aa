/*
 * Answers commands like the chip: Answer logs each one, handles short, GET RESPONSE, failing and
 * pending instructions, and otherwise lets Respond dispatch SELECT, READ BINARY and the
 * information command. READ BINARY succeeds only after the application file and then the identity
 * file are selected. An instruction configured as pending keeps its data in pending_ for the next
 * GET RESPONSE.
 */
#include "testing/token_simulator/tendyron_chip.h"

#include <algorithm>

namespace zel_testing {

namespace {

constexpr uint8_t kSelect = 0xA4;
constexpr uint8_t kReadBinary = 0xB0;
constexpr uint8_t kGetResponse = 0xC0;
constexpr uint8_t kInformation = 0xF6;
constexpr uint16_t kIdentityFile = 0xA310;
const std::vector<uint8_t> kOk = {0x90, 0x00};
const std::vector<uint8_t> kNotFound = {0x6A, 0x82};
const std::vector<uint8_t> kFailed = {0x6F, 0x00};
const std::vector<uint8_t> kNotAllowed = {0x69, 0x86};
const std::vector<uint8_t> kUnknownInstruction = {0x6D, 0x00};

std::vector<uint8_t> WithStatus(std::vector<uint8_t> data, const std::vector<uint8_t>& status) {
  data.insert(data.end(), status.begin(), status.end());
  return data;
}

// Digits map directly and letters lose their lower-case bit first, so 'b' and 'B' both give 11.
uint8_t HexDigit(char c) { return static_cast<uint8_t>(c <= '9' ? c - '0' : (c & ~0x20) - 'A' + 10); }

}  // namespace

// Reads the first four characters as two hex bytes, so the text must hold at least four.
ChipConfig ChipOfType(const std::string& typeCodeText) {
  ChipConfig config;
  for (int i = 0; i < 2; ++i) {
    config.typeCode[i] = static_cast<uint8_t>(HexDigit(typeCodeText[2 * i]) << 4 | HexDigit(typeCodeText[2 * i + 1]));
  }
  return config;
}

TendyronChip::TendyronChip(ChipConfig config) : config_(std::move(config)) {}

std::vector<uint8_t> TendyronChip::Answer(const std::vector<uint8_t>& command) {
  commands_.push_back(command);
  // Commands shorter than four bytes are logged but answered unknown instruction.
  if (command.size() < 4) return kUnknownInstruction;
  uint8_t instruction = command[1];
  if (instruction == kGetResponse) return GetResponse(command);
  if (config_.failingInstructions.count(instruction)) return kFailed;
  std::vector<uint8_t> answer = Respond(command);
  // A pending answer of 18 data bytes plus 90 00 is held and announced as 61 12; a status-only
  // answer is replaced by 16 bytes, so the announcement is never 61 00.
  if (config_.pendingInstructions.count(instruction) && answer.size() >= 2) {
    // Announce the whole answer; GET RESPONSE delivers it.
    pending_.assign(answer.begin(), answer.end() - 2);
    if (pending_.empty()) pending_.assign(16, 0x6F);
    return {0x61, static_cast<uint8_t>(pending_.size())};
  }
  return answer;
}

std::vector<uint8_t> TendyronChip::Respond(const std::vector<uint8_t>& command) {
  switch (command[1]) {
    case kSelect:
      return Select(command);
    case kReadBinary:
      return ReadBinary(command);
    case kInformation:
      return command[0] == 0xF0 ? Information() : kUnknownInstruction;
    default:
      return kUnknownInstruction;
  }
}

std::vector<uint8_t> TendyronChip::Select(const std::vector<uint8_t>& command) {
  if (command.size() < 7) return kNotFound;
  // The file number comes from the first two data bytes, after the length byte.
  uint16_t file = static_cast<uint16_t>(command[5] << 8 | command[6]);
  if (config_.applicationFile != 0 && file == config_.applicationFile) {
    applicationSelected_ = true;
    identitySelected_ = false;
    return kOk;
  }
  // Selecting the application again clears the identity selection, so the identity file must be
  // selected after it each time.
  if (file == kIdentityFile && applicationSelected_) {
    identitySelected_ = true;
    return kOk;
  }
  return kNotFound;
}

std::vector<uint8_t> TendyronChip::ReadBinary(const std::vector<uint8_t>& command) {
  if (!identitySelected_ || command.size() < 5) return kNotAllowed;
  std::vector<uint8_t> record(config_.identityMark.begin(), config_.identityMark.end());
  // The record is the identity mark followed by 1, 2, 3 and so on up to 18 bytes; the default
  // four-character mark gets serial bytes 1 to 14.
  for (uint8_t serial = 1; record.size() < 18; ++serial) record.push_back(serial);
  size_t offset = static_cast<size_t>(command[2] << 8 | command[3]);
  // An Le of 0 means 256, capped by readBinaryLimit; with offset 16 and Le 0 only the last two
  // record bytes come back.
  size_t wanted = command[4] == 0 ? 256 : command[4];
  wanted = std::min(wanted, config_.readBinaryLimit);
  if (offset >= record.size()) return kNotAllowed;
  size_t end = std::min(record.size(), offset + wanted);
  return WithStatus(std::vector<uint8_t>(record.begin() + offset, record.begin() + end), kOk);
}

std::vector<uint8_t> TendyronChip::Information() const {
  std::vector<uint8_t> data(config_.informationLength);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0xA0 + i % 16);
  // The type code appears only with at least 66 data bytes; shorter answers hold only the
  // repeating A0 to AF pattern.
  if (data.size() > 65) {
    data[64] = config_.typeCode[0];
    data[65] = config_.typeCode[1];
  }
  return WithStatus(data, kOk);
}

std::vector<uint8_t> TendyronChip::GetResponse(const std::vector<uint8_t>& command) {
  // Pending data is handed out once: it is cleared even when Le asks for less, so the rest is
  // dropped.
  if (pending_.empty() || command.size() < 5) return kNotAllowed;
  size_t wanted = command[4] == 0 ? 256 : command[4];
  std::vector<uint8_t> data(pending_.begin(), pending_.begin() + std::min(wanted, pending_.size()));
  pending_.clear();
  return WithStatus(data, kOk);
}

}  // namespace zel_testing
