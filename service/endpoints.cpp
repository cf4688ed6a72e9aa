/*
 * Hands out the three endpoint strings that the build configuration defines as macros, held in one
 * function-local static that is built on the first call.
 */
#include "service/endpoints.h"

#if !defined(OSTREL_UPDATE_SERVER_BASE) || !defined(OSTREL_DEFAULT_DOWNLOAD_BASE) || \
    !defined(OSTREL_PROBE_ADDRESS)
#error "The build configuration names the three endpoints."
#endif

namespace ostrel {

const Endpoints& CompiledEndpoints() {
  static const Endpoints endpoints = {OSTREL_UPDATE_SERVER_BASE, OSTREL_DEFAULT_DOWNLOAD_BASE,
                                      OSTREL_PROBE_ADDRESS};
  return endpoints;
}

}  // namespace ostrel
