// The change records of directory-change reads on the certificate folder,
// two reads in a row so that a rename split across them is reached too.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <vector>

#include "controls/certstore/change_batch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  zel::certstore::ChangeBatchParser parser;
  while (input.remaining_bytes() > 0) {
    const std::vector<uint8_t> read = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 4096));
    for (const auto& change : parser.Parse(read.data(), read.size())) {
      if (change.name.size() > zel::certstore::kMaxChangeNameUnits ||
          change.newName.size() > zel::certstore::kMaxChangeNameUnits) {
        std::abort();
      }
    }
  }
  return 0;
}
