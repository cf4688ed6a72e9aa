// Owner of certificate contexts, and the CryptoAPI renderings the store
// object and the folder events share.
#pragma once

#include <windows.h>
#include <wincrypt.h>

#include <string>

#include "common/win/unique_handle.h"

namespace zel::certstore {

struct CertContextTraits : zel::NullIsInvalid<PCCERT_CONTEXT, nullptr> {
  static void Close(Type context) { CertFreeCertificateContext(context); }
};

using UniqueCertContext = zel::UniqueResource<CertContextTraits>;

constexpr DWORD kCertEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

// The whole X.500 rendering of a name blob (measured first).
std::string RenderName(const CERT_NAME_BLOB& name);

// The issuer rule applied to a certificate; a missing certificate gives false.
bool CertificateIssuerMatches(PCCERT_CONTEXT certificate, const std::string& name);

}  // namespace zel::certstore
