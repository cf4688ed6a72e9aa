#include "controls/certstore/cert_context_win32.h"

#include <vector>

#include "controls/certstore/store_rules.h"

namespace zel::certstore {

std::string RenderName(const CERT_NAME_BLOB& name) {
  CERT_NAME_BLOB blob = name;
  const DWORD length = CertNameToStrA(kCertEncoding, &blob, CERT_X500_NAME_STR, nullptr, 0);
  if (length <= 1) return std::string();
  std::vector<char> text(length);
  CertNameToStrA(kCertEncoding, &blob, CERT_X500_NAME_STR, text.data(), length);
  return std::string(text.data());
}

bool CertificateIssuerMatches(PCCERT_CONTEXT certificate, const std::string& name) {
  if (!certificate) return false;
  return IssuerNameMatches(RenderName(certificate->pCertInfo->Issuer), name);
}

}  // namespace zel::certstore
