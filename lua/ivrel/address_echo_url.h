// Where the public address is asked for. The host is build configuration:
// the shipped module asks the public echo site, the tests a local page.
#pragma once

#include <string>

namespace zel_lua {

std::string AddressEchoUrl();

}  // namespace zel_lua
