#pragma once
// Repeated measurements summed up as their median and the middle half around it
// (from the lower to the upper quartile), so that a reader sees how far one run's
// noise reaches before comparing two figures.
#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

struct Spread {
  double median = 0;
  double low = 0;   // lower quartile
  double high = 0;  // upper quartile
  size_t count = 0;
};

inline Spread SpreadOf(std::vector<double> samples) {
  Spread s;
  s.count = samples.size();
  if (samples.empty()) return s;
  std::sort(samples.begin(), samples.end());
  auto at = [&](double q) { return samples[static_cast<size_t>(q * (samples.size() - 1) + 0.5)]; };
  s.median = at(0.5);
  s.low = at(0.25);
  s.high = at(0.75);
  return s;
}

// "median 1.234 ms (middle half 1.200-1.300)", the samples given in milliseconds.
inline void PrintSpreadMs(const char* what, const Spread& s) {
  std::printf("  %-18s median %8.3f ms  (middle half %.3f-%.3f, %zu samples)\n", what, s.median,
              s.low, s.high, s.count);
}

}  // namespace bench
