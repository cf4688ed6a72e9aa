// The local and public address and the MAC text, decided over what the
// network APIs report, so that offline machines and adapter lists Wine
// cannot show are checked too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zel_lua {

// The page on the address-echo site; the host comes from the build.
extern const char kAddressEchoPath[];

struct AdapterFacts {
  std::string description;
  std::string firstIpAddress;
  std::vector<uint8_t> hardwareAddress;
};

class NetworkFacts {
 public:
  virtual ~NetworkFacts() = default;
  virtual bool IsOnline() const = 0;
  // Adapters in the order the system lists them; nothing when the list cannot be read.
  virtual std::optional<std::vector<AdapterFacts>> Adapters() const = 0;
  // What a single read of the echo page returned; nothing when it could not be fetched.
  virtual std::optional<std::string> EchoPageStart() const = 0;
};

// The text between the first "[" and the first "]" of the echo page
// (everything after the "[" when the "]" comes first); "" without both.
std::string AddressFromEchoPage(const std::string& page);

// The first IP address of the first adapter described as "PCI", or "".
std::string LocalAddressOf(const std::vector<AdapterFacts>& adapters);

// Upper-case hexadecimal pairs joined by "-", e.g. 00-1A-2B-3C-4D-5E.
std::string MacText(const std::vector<uint8_t>& hardwareAddress);

// The local (or public) address while online, else "".
std::string SystemAddress(const NetworkFacts& network, bool publicAddress);

// The first adapter's MAC text, or "".
std::string FirstAdapterMac(const NetworkFacts& network);

}  // namespace zel_lua
