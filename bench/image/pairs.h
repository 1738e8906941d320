// Side-by-side timing for the image benchmarks: two pieces of work run alternately
// (A B A B ...) in one run, and the median of the pair ratios A / B is reported with its
// spread, so that drift of a loaded machine falls on both sides alike.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace benchpairs {

struct PAIRSTATS {
  int cPairs = 0;
  double dMedianA = 0, dMedianB = 0;  // seconds per run of each side
  double dRatio = 0;                  // median of the pair ratios A / B
  double dRatioQ1 = 0, dRatioQ3 = 0;  // quartiles of the pair ratios
  double dRatioMin = 0, dRatioMax = 0;
  bool fFailed = false;  // a run reported failure
};

inline double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  double pos = q * (double)(v.size() - 1);
  size_t i = (size_t)pos;
  double f = pos - (double)i;
  return i + 1 < v.size() ? v[i] * (1 - f) + v[i + 1] * f : v[i];
}

// Runs one warm-up pair, then cPairs pairs of fnA and fnB, each timed whole. Each side
// returns false on failure, which ends the run.
template <class FA, class FB>
PAIRSTATS RunPairs(int cPairs, FA fnA, FB fnB) {
  using Clock = std::chrono::steady_clock;
  PAIRSTATS st;
  std::vector<double> vA, vB, vR;
  for (int i = -1; i < cPairs; i++) {
    auto t0 = Clock::now();
    bool fA = fnA();
    auto t1 = Clock::now();
    bool fB = fnB();
    auto t2 = Clock::now();
    if (!fA || !fB) {
      st.fFailed = true;
      return st;
    }
    if (i < 0) continue;
    double a = std::chrono::duration<double>(t1 - t0).count();
    double b = std::chrono::duration<double>(t2 - t1).count();
    vA.push_back(a);
    vB.push_back(b);
    vR.push_back(a / b);
  }
  st.cPairs = cPairs;
  st.dMedianA = Quantile(vA, 0.5);
  st.dMedianB = Quantile(vB, 0.5);
  st.dRatio = Quantile(vR, 0.5);
  st.dRatioQ1 = Quantile(vR, 0.25);
  st.dRatioQ3 = Quantile(vR, 0.75);
  st.dRatioMin = Quantile(vR, 0);
  st.dRatioMax = Quantile(vR, 1);
  return st;
}

// The figures of a paired run as counters of the benchmark that ran it; the benchmark's
// own time is the median of side A.
inline void SetCounters(benchmark::State& state, const PAIRSTATS& st) {
  if (st.fFailed) {
    state.SkipWithError("a side failed");
    return;
  }
  state.SetIterationTime(st.dMedianA);
  state.counters["A_ms"] = st.dMedianA * 1e3;
  state.counters["B_ms"] = st.dMedianB * 1e3;
  state.counters["ratio"] = st.dRatio;
  state.counters["q1"] = st.dRatioQ1;
  state.counters["q3"] = st.dRatioQ3;
  state.counters["pairs"] = st.cPairs;
}

// One summary line: "NAME: A / B = median (quartiles q1..q3, range min..max, N pairs)",
// with the goal when there is one (dGoal > 0).
inline void PrintRatio(const std::string& strName, const PAIRSTATS& st, double dGoal) {
  if (st.fFailed || st.cPairs == 0) {
    printf("%s: not measured\n", strName.c_str());
    return;
  }
  printf("%s = %.3f (quartiles %.3f..%.3f, range %.3f..%.3f, %d pairs; medians %.2f ms / %.2f ms)", strName.c_str(),
         st.dRatio, st.dRatioQ1, st.dRatioQ3, st.dRatioMin, st.dRatioMax, st.cPairs, st.dMedianA * 1e3,
         st.dMedianB * 1e3);
  if (dGoal > 0) printf(" goal <= %.2f: %s", dGoal, st.dRatio <= dGoal ? "met" : "NOT met");
  printf("\n");
}

}  // namespace benchpairs
