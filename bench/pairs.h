// pairs.h: the summary of a side-by-side benchmark that runs its two sides in alternating pairs
// (A B A B ...): every pair gives one ratio A / B, and the comparison is the median of those
// ratios with their spread, over every pair of every repetition.
#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench_pairs {

struct Summary {
  size_t pairs = 0;
  double median = 0, low = 0, high = 0;  // low and high: the 10th and 90th percentiles
};

// The value at fraction q (0..1) of sorted values, interpolated between neighbours.
inline double quantile(const std::vector<double>& sorted, double q) {
  if (sorted.empty()) return 0;
  double at = q * static_cast<double>(sorted.size() - 1);
  size_t i = static_cast<size_t>(at);
  if (i + 1 >= sorted.size()) return sorted.back();
  double f = at - static_cast<double>(i);
  return sorted[i] * (1 - f) + sorted[i + 1] * f;
}

inline Summary summarize(std::vector<double> ratios) {
  Summary s;
  s.pairs = ratios.size();
  if (ratios.empty()) return s;
  std::sort(ratios.begin(), ratios.end());
  s.median = quantile(ratios, 0.5);
  s.low = quantile(ratios, 0.1);
  s.high = quantile(ratios, 0.9);
  return s;
}

// One line: "NAME: median RATIO (10%-90% LOW-HIGH) over N pairs, goal <= GOAL" (no goal for 0).
inline void print(const char* name, const std::vector<double>& ratios, double goal = 0) {
  Summary s = summarize(ratios);
  printf("%s: median %.3f (10%%-90%% %.3f-%.3f) over %zu pairs", name, s.median, s.low, s.high, s.pairs);
  if (goal > 0) printf(", goal <= %.2f", goal);
  printf("\n");
}

}  // namespace bench_pairs
