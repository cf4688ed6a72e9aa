// A card vendor's hard-control and soft-control exports in one library.
// Texts come from the answers (MEDIAID, CSPNAME, DEVICESN, CERTCSPNAME),
// results from SIZE_RESULT, FILL_RESULT, LISTNUM, CARD_RESULT and
// CHECK_RESULT.
#include <cstring>
#include <string>

#include "testing/card_vendors/standin_answers.h"

namespace {

using card_vendors::Answer;
using card_vendors::NumberAnswer;
using card_vendors::RecordCall;

std::string Shown(const char* text) { return text ? text : "null"; }

// The size query answers the text's length; the second call fills the
// caller's buffer with at most the length it was given.
int FillText(const std::string& text, char* buffer, int* length) {
  if (!buffer) {
    *length = static_cast<int>(text.size());
    return NumberAnswer("SIZE_RESULT", 0);
  }
  const int result = NumberAnswer("FILL_RESULT", 0);
  if (result == 0) std::memcpy(buffer, text.data(), text.size() < static_cast<size_t>(*length) ? text.size() : *length);
  return result;
}

int Check(const char* name, char* buffer) {
  bool zeroed = true;
  for (int i = 0; i < 256; ++i) zeroed = zeroed && buffer[i] == 0;
  RecordCall(std::string(name) + (zeroed ? "(zeroed)" : "(dirty)"));
  return NumberAnswer("CHECK_RESULT", 1);
}

}  // namespace

extern "C" {

int GetMediaID(char* buffer, int* length) { return FillText(Answer("MEDIAID", "MEDIA-1"), buffer, length); }

int GetListNum() { return NumberAnswer("LISTNUM", 1); }

int InitCard(const char* mediaId, const char* userPin, const char* newPin) {
  RecordCall("InitCard(" + Shown(mediaId) + "," + userPin + "," + newPin + ")");
  return NumberAnswer("CARD_RESULT", 0);
}

int ChangePIN(const char* mediaId, const char* oldPin, const char* newPin) {
  RecordCall("ChangePIN(" + Shown(mediaId) + "," + oldPin + "," + newPin + ")");
  return NumberAnswer("CARD_RESULT", 0);
}

int CheckDriver(char* buffer) { return Check("CheckDriver", buffer); }
int CheckCSP(char* buffer) { return Check("CheckCSP", buffer); }
int CheckDevice(char* buffer) { return Check("CheckDevice", buffer); }

int CSPName(char* buffer, int* length) { return FillText(Answer("CSPNAME", "Vendor CSP"), buffer, length); }

int GetDeviceSN(const char* certDn, char* buffer, int* length) {
  return FillText(Answer("DEVICESN", "SN-") + certDn, buffer, length);
}

int GetCSPName(const char* certDn, char* buffer, int* length) {
  return FillText(Answer("CERTCSPNAME", "CSP-") + certDn, buffer, length);
}

}  // extern "C"
