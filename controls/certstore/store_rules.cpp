/*
 * Platform-free helpers the store object uses to label, filter and encode certificates.
 * ProviderFlag and EntryText build the "<flag>,<subject>" text for each found certificate.
 * IssuerNameMatches tests a rendered issuer name for an exact CN, and Base64Encode turns encoded
 * certificate bytes into text for a page.
 */
#include "controls/certstore/store_rules.h"

namespace zel::certstore {
namespace {

// The key provider names that earn flag '1'; each is compared whole.
const char* const kTokenProviders[] = {
    "Morvane Quorvix CSP For Pruvana v1.0",
    "Morvane Lindara CSP For Pruvana v1.0",
};

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Splits at the first '='. The value stops at a second '=' if there is one, so "CN=a=b" has value
// "a" and matches the name "a".
bool ComponentIsCn(const std::string& component, const std::string& name) {
  const size_t firstEquals = component.find('=');
  if (firstEquals == std::string::npos) return false;
  const size_t secondEquals = component.find('=', firstEquals + 1);
  const std::string key = component.substr(0, firstEquals);
  const std::string value = component.substr(
      firstEquals + 1, secondEquals == std::string::npos ? std::string::npos : secondEquals - firstEquals - 1);
  return key == "CN" && value == name;
}

}  // namespace

char ProviderFlag(const std::string& providerName) {
  for (const char* accepted : kTokenProviders) {
    if (providerName == accepted) return '1';
  }
  return '0';
}

std::string EntryText(char flag, const std::string& subject) { return std::string(1, flag) + "," + subject; }

bool IssuerNameMatches(const std::string& renderedIssuer, const std::string& name) {
  size_t start = 0;
  while (true) {
    const size_t comma = renderedIssuer.find(',', start);
    // For example, "C=X,CN=Root" is read as "C=X" and then "CN=Root"; the last component runs to
    // the end of the text.
    const std::string component = renderedIssuer.substr(start, comma == std::string::npos ? comma : comma - start);
    if (ComponentIsCn(component, name)) return true;
    if (comma == std::string::npos) return false;
    start = comma + 1;
  }
}

std::string LimitIssuerName(const std::string& name) { return name.substr(0, kIssuerNameLimit); }

long IndexFromFirstCharacter(uint16_t firstUnit) {
  const unsigned char digit = static_cast<unsigned char>(firstUnit & 0xFF);
  // Only the low byte of the UTF-16 unit is tested. For example, L'7' gives 7 and L'a' gives 0.
  return digit >= '0' && digit <= '9' ? digit - '0' : 0;
}

std::string Base64Encode(const uint8_t* data, size_t size) {
  std::string out;
  // Four characters for each started group of three bytes, so 5 bytes reserve 8.
  out.reserve((size + 2) / 3 * 4);
  for (size_t i = 0; i < size; i += 3) {
    const size_t left = size - i;
    // A short last group is filled with zeros. For example, the single byte 0x4D gives "TQ==".
    const uint32_t group = (uint32_t{data[i]} << 16) | (left > 1 ? uint32_t{data[i + 1]} << 8 : 0) |
                           (left > 2 ? uint32_t{data[i + 2]} : 0);
    out += kBase64Alphabet[(group >> 18) & 63];
    out += kBase64Alphabet[(group >> 12) & 63];
    out += left > 1 ? kBase64Alphabet[(group >> 6) & 63] : '=';
    out += left > 2 ? kBase64Alphabet[group & 63] : '=';
  }
  return out;
}

}  // namespace zel::certstore
