// What the pages last told any Store in this process: the callback names
// and the last search's filter, read by the folder events.
#pragma once

#include <string>

namespace zel::certstore {

struct CertEventSettings {
  std::wstring registrationCallback;
  std::wstring unregistrationCallback;
  long lastFindType = 0;
  std::string issuerCommonName;  // at most kIssuerNameLimit characters
};

// One record per process; all access is on the page thread.
CertEventSettings& ProcessCertEventSettings();

}  // namespace zel::certstore
