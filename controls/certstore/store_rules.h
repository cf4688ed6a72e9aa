// The decisions of the certificate store object, free of platform calls:
// provider flags, entry texts, the issuer rule, index parsing and base64.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zel::certstore {

// Find type of an issuer search (CERT_FIND_ISSUER_STR_W); it also filters
// the folder events.
constexpr long kFindIssuerString = 0x80004;

// The stored issuer common name is a 260-byte field with its terminator.
constexpr size_t kIssuerNameLimit = 259;

// '1' when the key lives with one of the bank's token providers (exact,
// case-sensitive comparison), otherwise '0'.
char ProviderFlag(const std::string& providerName);

// "<flag>,<subject>"
std::string EntryText(char flag, const std::string& subject);

// True when a component of the rendered issuer name has the key exactly
// "CN" and the value exactly `name`. Components are not trimmed, so a CN
// that follows ", " never matches.
bool IssuerNameMatches(const std::string& renderedIssuer, const std::string& name);

// The issuer name as stored: cut to the field's limit.
std::string LimitIssuerName(const std::string& name);

// The index a string argument names: only its first character counts,
// read as one decimal digit ('0'..'9'); anything else is 0.
long IndexFromFirstCharacter(uint16_t firstUnit);

// RFC 4648 base64, standard alphabet, padded, no line breaks.
std::string Base64Encode(const uint8_t* data, size_t size);

}  // namespace zel::certstore
