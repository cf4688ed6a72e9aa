/*
 * Builds the line printer's text for three forms by joining runs of line feeds (rows) and spaces
 * (columns) around the field values. WithCrLf then turns each line feed into CR LF. Forms 2 and 3
 * share CardFormHead, so any change there moves the head of both forms.
 */
#include "controls/raprint/envelope_forms.h"

#include "controls/raprint/gbk_texts.h"

namespace zel::raprint {
namespace {

std::string Lines(size_t count) { return std::string(count, '\n'); }
std::string Spaces(size_t count) { return std::string(count, ' '); }

std::string PaddedName(const std::string& name) {
  // A name at or past the width is returned unchanged and pushes the following text right. A
  // 10-byte name gets 51 spaces, so the label after it starts at byte 61.
  return name.size() >= kNameFieldWidth ? name : name + Spaces(kNameFieldWidth - name.size());
}

// The head shared by forms 2 and 3: date, card number and the padded name.
std::string CardFormHead(const std::string& date, const std::string& icCardNo, const std::string& name) {
  return Lines(2) + Spaces(64) + date + Lines(6) + Spaces(2) + icCardNo + Lines(3) + Spaces(2) + PaddedName(name);
}

}  // namespace

std::string MakeVozeEnvelope(const std::string& today, const std::string& referenceNo, const std::string& auditNo,
                             const std::string& pfCustomId) {
  return Lines(4) + Spaces(79) + today + Lines(4) + Spaces(42) + referenceNo + Lines(2) + Spaces(42) + auditNo +
         Lines(5) + Spaces(26) + pfCustomId + Lines(7);
}

std::string MakeVevi2NumEnvelope(const Vevi2Fields& f) {
  return CardFormHead(f.date, f.icCardNo, f.caName) + kLabelReference + f.refer + Lines(1) + Spaces(62) +
         kLabelAuthorization + f.auth + Lines(2) + Spaces(2) + f.enName + Lines(8);
}

std::string MakeIcbcIcEnvelope(const IcbcFields& f, const std::string& randomPin) {
  return CardFormHead(f.date, f.icCardNo, f.groupName) + f.docValue + " new PIN:" + Lines(1) + Spaces(62) +
         randomPin + Lines(2) + Spaces(2) + f.enName + Lines(8);
}

std::string WithCrLf(const std::string& text) {
  std::string out;
  // Reserves an eighth more as a guess for the added carriage returns; the string still grows if
  // more are needed.
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    // The carriage return goes in front of its line feed, so "a\nb" becomes "a\r\nb".
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace zel::raprint
