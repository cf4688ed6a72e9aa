// What every benchmark shares: the best of several runs (the machine is
// noisy, the best run is the least disturbed) and one printed line per
// measurement, as a ratio to its floor measured in the same process.
#pragma once

#include <chrono>
#include <cstdio>

namespace bench {

constexpr int kRuns = 7;

template <typename Work>
double Seconds(Work& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

template <typename Work>
double BestSeconds(Work work, int runs = kRuns) {
  double best = 1e30;
  for (int run = 0; run < runs; ++run) {
    const double seconds = Seconds(work);
    if (seconds < best) best = seconds;
  }
  return best;
}

// Ratio = floor time over ours: 1.000 is as fast as the floor, 0.500 takes
// twice as long.
inline void PrintRatio(const char* what, double ourSeconds, double floorSeconds) {
  std::printf("%-48s ours %10.4f ms  floor %10.4f ms  ratio %6.3f\n", what, ourSeconds * 1e3, floorSeconds * 1e3,
              floorSeconds / ourSeconds);
}

struct Timing {
  double ours;
  double floor;
};

// Ours and the floor run in turns, so that both meet the same disturbances;
// the best of each counts.
template <typename Ours, typename Floor>
Timing CompareToFloor(const char* what, Ours ours, Floor floor, int runs = kRuns) {
  double bestOurs = 1e30;
  double bestFloor = 1e30;
  for (int run = 0; run < runs; ++run) {
    const double ourSeconds = Seconds(ours);
    const double floorSeconds = Seconds(floor);
    if (ourSeconds < bestOurs) bestOurs = ourSeconds;
    if (floorSeconds < bestFloor) bestFloor = floorSeconds;
  }
  PrintRatio(what, bestOurs, bestFloor);
  return Timing{bestOurs, bestFloor};
}

}  // namespace bench
