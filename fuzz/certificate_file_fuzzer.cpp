// A file in the user's certificate folder, as the store control reads it
// when the folder changes.
#include <cstdlib>
#include <vector>

#include "controls/certstore/certificate_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> file(data, data + size);
  const auto element = zel::certstore::FindCertificateElement(file);
  if (element && (element->length == 0 || element->offset > file.size() ||
                  element->length > file.size() - element->offset)) {
    std::abort();
  }
  return 0;
}
