// The key of the encrypted messages that pages pass to printEncryptedMsg:
// deployment data shared with whatever encrypts them.
#pragma once

namespace zel::raprint {

constexpr char kMessageKey[] = "20090629";
constexpr int kMessageKeyLength = 8;

}  // namespace zel::raprint
