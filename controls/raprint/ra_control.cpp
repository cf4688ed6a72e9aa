// The errorNo convention and the printing members.
#include "controls/raprint/ra_control.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "controls/raprint/envelope_forms.h"
#include "controls/raprint/error_numbers.h"
#include "controls/raprint/gbk_texts.h"
#include "controls/raprint/message_key.h"

namespace zel::raprint {
namespace {

// Room the decoder and the decryptor get: the text length and 10 bytes.
constexpr size_t kCryptSlack = 10;

// An empty string counts as present; only a null argument is missing.
bool AnyMissing(std::initializer_list<const Arg*> args) {
  for (const Arg* arg : args) {
    if (!arg->has_value()) return true;
  }
  return false;
}

bool WriteEnvelopeFile(const std::string& text) {
  // Truncates any earlier file in the current directory. Binary mode writes WithCrLf's line
  // endings unchanged, and success depends on the final flush.
  std::ofstream file(kEnvelopeFileName, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  const std::string bytes = WithCrLf(text);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file.flush());
}

}  // namespace

std::string FormatRandomPin(uint32_t guidFirstField) {
  char text[9] = {};
  // Zero-padded to eight digits, e.g. 0x1A2B gives "00001A2B". The ninth byte holds the
  // terminator.
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(guidFirstField));
  return text;
}

// Shows a box only for a non-empty message, with kTitleError as the default title. It always
// returns false so callers can return it directly.
bool RaControl::Fail(int32_t error, const std::string& message, MessageIcon icon, const char* title) {
  if (!message.empty()) platform_.ShowMessage(message, title ? title : kTitleError, icon);
  error_ = error;
  return false;
}

bool RaControl::Succeed(int32_t error) {
  error_ = error;
  return true;
}

bool RaControl::RegenerateRandomPin() {
  // Cleared first, so a failed GUID leaves no PIN, which PrintRandomPin and MakeIcbcIcEnvelope
  // refuse.
  randomPin_.clear();
  uint32_t field = 0;
  if (!platform_.CreateGuidFirstField(field)) return false;
  randomPin_ = FormatRandomPin(field);
  return true;
}

bool RaControl::ClearPinOnFailure(bool succeeded) {
  if (!succeeded) randomPin_.clear();
  return succeeded;
}

bool RaControl::SetDocName(const Arg& name) {
  // A null name becomes empty, which StartPrint then refuses.
  documentName_ = name.value_or(std::string());
  return Succeed(kSuccess);
}

bool RaControl::StartPrint() {
  if (documentName_.empty()) return Fail(kNoDocumentName, kMsgNoDocumentName, MessageIcon::kError, kTitleWarning);
  // Success returns true without touching error_. kStartDocFailed, and any other value, reaches
  // the final Fail.
  switch (platform_.StartPrintJob(documentName_)) {
    case PrintStart::kOk: return true;
    case PrintStart::kNoDeviceContextReported: return Fail(kNoDeviceContext, kMsgNoPrinterHandle);
    case PrintStart::kNoDeviceContext: return Fail(kNoDeviceContext);
    case PrintStart::kAbortProcFailed: return Fail(kAbortProcFailed, kMsgSetAbortProcFailed);
    case PrintStart::kStartDocFailed: break;
  }
  return Fail(kStartDocFailed, kMsgStartDocFailed);
}

bool RaControl::PrintMsg(int x, int y, const Arg& message) {
  // A null message draws nothing and still succeeds, leaving error_ as it was.
  if (message) platform_.DrawTextAt(x, y, *message);
  return true;
}

bool RaControl::PrintEncryptedMsg(int x, int y, const Arg& title, const Arg& encrypted) {
  if (!encrypted) return Fail(kDecryptFailed, kMsgDecryptFailed);
  const std::string& text = *encrypted;
  // Base64 output is shorter than its text, so the text length plus slack bounds both the decoded
  // and the plain buffers.
  const size_t room = text.size() + kCryptSlack;
  std::vector<unsigned char> decoded(room, 0);
  const int length = crypt_.base64Decode(text.c_str(), decoded.data(), static_cast<int>(text.size()));
  // A length past the buffer is a decoder fault, not a message.
  if (length <= 0 || static_cast<size_t>(length) >= room) return Fail(kDecryptFailed, kMsgDecryptFailed);
  std::vector<unsigned char> plain(room, 0);
  if (crypt_.decrypt(decoded.data(), plain.data(), length, kMessageKey, kMessageKeyLength) != 0) {
    return Fail(kDecryptFailed, kMsgDecryptFailed);
  }
  const char* plainText = reinterpret_cast<const char*>(plain.data());
  // strnlen stops at length even if the plaintext has no terminator. A null title gives ": "
  // before the text.
  const std::string line = title.value_or(std::string()) + ": " + std::string(plainText, strnlen(plainText, length));
  platform_.DrawTextAt(x, y, line);
  return Succeed(kSuccess);
}

bool RaControl::PrintRandomPin(int x, int y) {
  if (randomPin_.empty()) return Fail(kNothingToOutput, kMsgNothingToPrint);
  platform_.DrawTextAt(x, y, randomPin_);
  return Succeed(kSuccess);
}

bool RaControl::EndPrint() {
  // Always succeeds, even with no open job.
  platform_.EndPrintJob();
  return true;
}

bool RaControl::SetPageSize(int pageLength, int pageWidth) {
  // Both sizes are narrowed to 16 bits. An unavailable printer info returns false with no message
  // and no new error number.
  switch (platform_.SetPaperSize(static_cast<int16_t>(pageLength), static_cast<int16_t>(pageWidth))) {
    case PaperSizeResult::kOk: return true;
    case PaperSizeResult::kOpenPrinterFailed: return Fail(kOpenPrinterFailed, kMsgOpenPrinterFailed);
    case PaperSizeResult::kPrinterInfoUnavailable: return false;
    case PaperSizeResult::kFieldsUnsupported: return Fail(kPaperSizeUnsupported, kMsgPaperSizeNotAllowed);
    case PaperSizeResult::kDocumentPropertiesFailed: return Fail(kPaperSizeRejected, kMsgDocumentPropertiesFailed);
    case PaperSizeResult::kSetPrinterFailed: break;
  }
  return Fail(kPaperSizeRejected, kMsgSetPrinterFailed);
}

bool RaControl::SetEnvelopeData(const Arg& text) {
  // Only a null text is refused; an empty one clears the envelope.
  if (!text) return Fail(kNothingToOutput, kMsgEmptyValue, MessageIcon::kWarning, kTitleWarning);
  envelope_ = *text;
  return Succeed(kSuccess);
}

bool RaControl::MakeVozeEnvelope(const Arg& referenceNo, const Arg& auditNo, const Arg& pfCustomId) {
  // With any argument missing, the old envelope stays and the call still reports success.
  if (!AnyMissing({&referenceNo, &auditNo, &pfCustomId})) {
    envelope_ = raprint::MakeVozeEnvelope(platform_.Today(), *referenceNo, *auditNo, *pfCustomId);
  }
  return Succeed(kSuccess);
}

bool RaControl::MakeVevi2NumEnvelope(const Arg& refer, const Arg& auth, const Arg& enName, const Arg& icCardNo,
                                     const Arg& caName, const Arg& date) {
  // Success returns true without resetting error_.
  if (AnyMissing({&refer, &auth, &enName, &icCardNo, &caName, &date})) return Fail(kNothingToOutput);
  envelope_ = raprint::MakeVevi2NumEnvelope({*refer, *auth, *enName, *icCardNo, *caName, *date});
  return true;
}

bool RaControl::MakeIcbcIcEnvelope(const Arg& icCardNo, const Arg& groupName, const Arg& enName, const Arg& date,
                                   const Arg& docValue) {
  // The PIN must already exist, and it is written into the envelope.
  if (randomPin_.empty()) return Fail(kNothingToOutput, kMsgNoRandomPin);
  if (AnyMissing({&icCardNo, &groupName, &enName, &date, &docValue})) return Fail(kNothingToOutput);
  envelope_ = raprint::MakeIcbcIcEnvelope({*icCardNo, *groupName, *enName, *date, *docValue}, randomPin_);
  return true;
}

bool RaControl::PrintEnvelopeToLinePrinter() {
  // The file is written, sent, then removed. Success does not depend on the printer's outcome or
  // on the removal.
  if (envelope_.empty()) return Fail(kNothingToOutput);
  if (!WriteEnvelopeFile(envelope_)) return Fail(kTemporaryFileFailed);
  platform_.SendFileToLinePrinter(kEnvelopeFileName);
  std::remove(kEnvelopeFileName);
  return Succeed(kSuccess);
}

}  // namespace zel::raprint
