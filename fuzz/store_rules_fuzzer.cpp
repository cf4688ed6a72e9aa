// The store object's rules over texts from the page and the certificates:
// the issuer match of a rendered issuer name against the page's name, the
// stored issuer name's limit, the GetCertificate index and the entry text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

#include "controls/certstore/store_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace cs = zel::certstore;
  FuzzedDataProvider input(data, size);
  const uint16_t firstUnit = input.ConsumeIntegral<uint16_t>();
  const std::string name = input.ConsumeRandomLengthString(300);
  const std::string rendered = input.ConsumeRemainingBytesAsString();

  const long index = cs::IndexFromFirstCharacter(firstUnit);
  if (index < 0 || index > 9) std::abort();
  cs::IssuerNameMatches(rendered, name);
  if (cs::LimitIssuerName(name).size() > cs::kIssuerNameLimit) std::abort();
  cs::EntryText(cs::ProviderFlag(name), rendered);
  return 0;
}
