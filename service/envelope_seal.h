// Seals command data into the national-cryptography envelope of Quillon,
// with the library's built-in server key and a fresh symmetric key.
#pragma once

#include <string>

namespace ostrel {

// The envelope as hexadecimal text; false when either call fails.
bool SealData(const std::string& data, std::string* envelope);

}  // namespace ostrel
