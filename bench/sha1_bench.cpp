// The list signature's own SHA-1 against OpenSSL's SHA-1 over the same
// buffer in the same process. On the i686 build OpenSSL is its portable C
// code (no assembler), the fair floor for ours.
//
//   sha1_bench [megabytes]     (default 32)
//
// Prints the best of several runs of each and the ratio (OpenSSL time over
// ours: 1.0 is as fast as OpenSSL).
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "service/sha1.h"

namespace {

constexpr int kRuns = 5;

template <typename Hash>
double BestSeconds(Hash hash) {
  double best = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    hash();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (took.count() < best) best = took.count();
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int megabytes = argc > 1 ? std::atoi(argv[1]) : 32;
  std::string data(static_cast<size_t>(megabytes) << 20, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 2654435761u >> 24);

  ostrel::Sha1Digest ours{};
  unsigned char theirs[SHA_DIGEST_LENGTH] = {};
  const double ownSeconds = BestSeconds([&] { ours = ostrel::Sha1Of(data); });
  const double openSslSeconds =
      BestSeconds([&] { SHA1(reinterpret_cast<const unsigned char*>(data.data()), data.size(), theirs); });
  if (std::string(ours.begin(), ours.end()) != std::string(theirs, theirs + sizeof theirs)) {
    std::printf("sha1: digests differ\n");
    return 1;
  }
  std::printf("sha1 %d MB: own %.1f MB/s, OpenSSL %.1f MB/s, ratio %.2f\n", megabytes, megabytes / ownSeconds,
              megabytes / openSslSeconds, openSslSeconds / ownSeconds);
  return 0;
}
