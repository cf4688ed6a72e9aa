#include "common/secure_random.h"

#include <windows.h>
#include <ntsecapi.h>

namespace zel {

bool FillSecureRandom(uint8_t* out, size_t size) {
  // RtlGenRandom takes a ULONG count; feed it in chunks that always fit.
  while (size > 0) {
    ULONG chunk = size > 0x10000 ? 0x10000 : static_cast<ULONG>(size);
    if (!RtlGenRandom(out, chunk)) return false;
    out += chunk;
    size -= chunk;
  }
  return true;
}

}  // namespace zel
