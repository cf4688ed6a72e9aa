/*
 * Builds the echo page's URL from plain http, the host fixed at build time, and the shared path.
 */
#include "lua/ivrel/address_echo_url.h"

#include "lua/ivrel/network_facts.h"

#ifndef ZEL_ADDRESS_ECHO_HOST
#error "ZEL_ADDRESS_ECHO_HOST names the address-echo site; the build sets it"
#endif

namespace zel_lua {

std::string AddressEchoUrl() { return std::string("http://") + ZEL_ADDRESS_ECHO_HOST + kAddressEchoPath; }

}  // namespace zel_lua
