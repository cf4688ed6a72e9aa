#include "controls/certstore/cert_event_settings.h"

namespace zel::certstore {

CertEventSettings& ProcessCertEventSettings() {
  static CertEventSettings settings;
  return settings;
}

}  // namespace zel::certstore
