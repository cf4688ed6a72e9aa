// The three server endpoints, compiled in: one build carries the bank's
// values, the test build loopback values.
#pragma once

namespace ostrel {

struct Endpoints {
  const char* updateServerBase;     // HTTPS scheme and host, no path
  const char* defaultDownloadBase;  // HTTP, path "/quenbar"
  const char* probeAddress;         // dotted-decimal IPv4
};

const Endpoints& CompiledEndpoints();

}  // namespace ostrel
