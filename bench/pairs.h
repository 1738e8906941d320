// pairs.h: side-by-side benchmarks that run their two sides in alternating pairs (A B A B ...):
// every pair gives one ratio A / B, and the comparison is the median of those ratios with their
// spread, over every pair of every repetition, so that drift of a loaded machine falls on both
// sides alike. Benchmarks that time their own pairs hand over the ratios (summarize, print);
// those whose sides are two whole pieces of work let run_pairs time them.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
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

// The same for values in any order.
inline double percentile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  return quantile(values, q);
}

inline double median(const std::vector<double>& values) { return percentile(values, 0.5); }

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

// What run_pairs measured: the seconds of each side per run and the ratio of every pair.
struct Paired {
  std::vector<double> a, b, ratios;
  bool failed = false;  // a side reported failure, which ended the run
};

// Runs one warm-up pair, then `pairs` pairs of side_a and side_b, each timed whole. Each side
// returns false on failure.
template <class SideA, class SideB>
Paired run_pairs(int pairs, SideA side_a, SideB side_b) {
  using Clock = std::chrono::steady_clock;
  Paired p;
  for (int i = -1; i < pairs; i++) {
    auto t0 = Clock::now();
    bool ok_a = side_a();
    auto t1 = Clock::now();
    bool ok_b = side_b();
    auto t2 = Clock::now();
    if (!ok_a || !ok_b) {
      p.failed = true;
      return p;
    }
    if (i < 0) continue;
    double a = std::chrono::duration<double>(t1 - t0).count();
    double b = std::chrono::duration<double>(t2 - t1).count();
    p.a.push_back(a);
    p.b.push_back(b);
    p.ratios.push_back(a / b);
  }
  return p;
}

// The figures of a run_pairs run as counters of the Google Benchmark that ran it (State is
// benchmark::State); the benchmark's own time is the median of side A.
template <class State>
void set_counters(State& state, const Paired& p) {
  if (p.failed || p.ratios.empty()) {
    state.SkipWithError("a side failed");
    return;
  }
  Summary s = summarize(p.ratios);
  double a = median(p.a);
  state.SetIterationTime(a);
  state.counters["A_ms"] = a * 1e3;
  state.counters["B_ms"] = median(p.b) * 1e3;
  state.counters["ratio"] = s.median;
  state.counters["p10"] = s.low;
  state.counters["p90"] = s.high;
  state.counters["pairs"] = static_cast<double>(s.pairs);
}

inline void print_goal(double median, double goal) {
  if (goal > 0) printf(", goal <= %.2f: %s", goal, median <= goal ? "met" : "NOT met");
  printf("\n");
}

// One line: "NAME: median RATIO (10%-90% LOW-HIGH) over N pairs, goal <= GOAL: met" (no goal
// for 0).
inline void print(const char* name, const std::vector<double>& ratios, double goal = 0) {
  Summary s = summarize(ratios);
  printf("%s: median %.3f (10%%-90%% %.3f-%.3f) over %zu pairs", name, s.median, s.low, s.high, s.pairs);
  print_goal(s.median, goal);
}

// The same line for a run_pairs run, with the median time of each side.
inline void print(const std::string& name, const Paired& p, double goal = 0) {
  if (p.failed || p.ratios.empty()) {
    printf("%s: not measured\n", name.c_str());
    return;
  }
  Summary s = summarize(p.ratios);
  printf("%s: median %.3f (10%%-90%% %.3f-%.3f) over %zu pairs; medians %.2f ms / %.2f ms", name.c_str(), s.median,
         s.low, s.high, s.pairs, median(p.a) * 1e3, median(p.b) * 1e3);
  print_goal(s.median, goal);
}

}  // namespace bench_pairs
