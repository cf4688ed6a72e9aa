// The facts the ivrel functions answer, each gathered afresh on the
// calling thread. None of them throws; failures give the documented
// empty text, "unknow" or false.
#pragma once

#include <string>

namespace zel_lua {

std::string SystemDescription();
std::string InternetExplorerDescription();
bool IsAdministratorAccount();
bool IsWebConnected();
bool IsUacOpen();
bool IsAntivirusInstalled();
bool IsFirewallOpen();
bool IsAutoRunOpen();
int SystemLanguageId();
std::string SystemIpAddress(bool publicAddress);
std::string ProcessorId();
std::string FirstDiskId();
std::string FirstAdapterMac();

}  // namespace zel_lua
