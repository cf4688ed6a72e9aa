// The running machine's network facts, from WinINet and the IP helper.
#pragma once

#include "lua/ivrel/network_facts.h"

namespace zel_lua {

class SystemNetwork : public NetworkFacts {
 public:
  bool IsOnline() const override;
  std::optional<std::vector<AdapterFacts>> Adapters() const override;
  std::optional<std::string> EchoPageStart() const override;
};

}  // namespace zel_lua
