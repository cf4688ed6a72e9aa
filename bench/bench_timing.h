// What every benchmark shares: the best of several runs (the machine is
// noisy, the best run is the least disturbed) and one printed line per
// measurement, as a ratio to its floor measured in the same process.
#pragma once

#include <chrono>
#include <cstdio>

namespace bench {

constexpr int kRuns = 5;

template <typename Work>
double BestSeconds(Work work, int runs = kRuns) {
  double best = 1e30;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (took.count() < best) best = took.count();
  }
  return best;
}

// Ratio = floor time over ours: 1.00 is as fast as the floor, 0.50 takes
// twice as long.
inline void PrintRatio(const char* what, double ourSeconds, double floorSeconds) {
  std::printf("%-44s ours %10.4f ms  floor %10.4f ms  ratio %5.2f\n", what, ourSeconds * 1e3, floorSeconds * 1e3,
              floorSeconds / ourSeconds);
}

}  // namespace bench
