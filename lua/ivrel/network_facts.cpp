/*
 * Turns what a NetworkFacts source reports into the texts the ivrel queries answer: an address cut
 * from the echo page, the first IP of the first adapter described as PCI, and the first adapter's
 * MAC text. SystemAddress and FirstAdapterMac ask the source and answer "" whenever it reports
 * nothing; the other functions work on plain values.
 */
#include "lua/ivrel/network_facts.h"

#include <cstdio>

namespace zel_lua {

const char kAddressEchoPath[] = "/ic.asp";

std::string AddressFromEchoPage(const std::string& page) {
  const std::size_t open = page.find('[');
  const std::size_t close = page.find(']');
  if (open == std::string::npos || close == std::string::npos) return "";
  if (close < open) return page.substr(open + 1);
  return page.substr(open + 1, close - open - 1);
}

std::string LocalAddressOf(const std::vector<AdapterFacts>& adapters) {
  for (const AdapterFacts& adapter : adapters) {
    if (adapter.description.find("PCI") != std::string::npos) return adapter.firstIpAddress;
  }
  return "";
}

std::string MacText(const std::vector<uint8_t>& hardwareAddress) {
  std::string text;
  for (std::size_t i = 0; i < hardwareAddress.size(); ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", hardwareAddress[i]);
    text += pair;
    if (i + 1 < hardwareAddress.size()) text += '-';
  }
  return text;
}

std::string SystemAddress(const NetworkFacts& network, bool publicAddress) {
  // Offline, neither the echo page nor the adapter list is read.
  if (!network.IsOnline()) return "";
  if (publicAddress) {
    const std::optional<std::string> page = network.EchoPageStart();
    return page ? AddressFromEchoPage(*page) : "";
  }
  const std::optional<std::vector<AdapterFacts>> adapters = network.Adapters();
  return adapters ? LocalAddressOf(*adapters) : "";
}

std::string FirstAdapterMac(const NetworkFacts& network) {
  const std::optional<std::vector<AdapterFacts>> adapters = network.Adapters();
  // An empty adapter list answers "" just as an unreadable one does.
  if (!adapters || adapters->empty()) return "";
  return MacText(adapters->front().hardwareAddress);
}

}  // namespace zel_lua
