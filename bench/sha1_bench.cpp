// The list signature's own SHA-1 against OpenSSL's SHA-1 over the same
// buffer in the same process. On the i686 build OpenSSL is its portable C
// code (no assembler), the fair floor for ours.
//
//   sha1_bench [megabytes]     (default 32)
//
// Prints the best of several runs of each and the ratio (OpenSSL time over
// ours: 1.00 is as fast as OpenSSL).
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_timing.h"
#include "service/sha1.h"

int main(int argc, char** argv) {
  const int megabytes = argc > 1 ? std::atoi(argv[1]) : 32;
  std::string data(static_cast<size_t>(megabytes) << 20, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 2654435761u >> 24);

  ostrel::Sha1Digest ours{};
  unsigned char theirs[SHA_DIGEST_LENGTH] = {};
  const std::string name = "own SHA-1 vs OpenSSL, " + std::to_string(megabytes) + " MB";
  bench::CompareToFloor(
      name.c_str(), [&] { ours = ostrel::Sha1Of(data); },
      [&] { SHA1(reinterpret_cast<const unsigned char*>(data.data()), data.size(), theirs); });
  if (std::string(ours.begin(), ours.end()) != std::string(theirs, theirs + sizeof theirs)) {
    std::printf("sha1: digests differ\n");
    return 1;
  }
  return 0;
}
