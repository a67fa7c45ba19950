#pragma once
// A figure and its baseline timed in alternation in one benchmark, so that the machine's load, the
// heap's state and the caches fall on both alike. Each iteration runs the figure once and the baseline
// once; the counters are the two medians and their ratio, which is what a goal of the form "at most
// N times the baseline" is read from (`./dev bench` prints the verdicts from bench/goals.tsv), and the
// first run of each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace wayfern::bench {

inline double medianOf(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The value below which `share` (0.99 for the 99th percentile) of `values` lie, the nearest rank.
inline double percentileOf(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

template <class Operation>
double microsecondsOf(Operation& operation) {
  const auto start = std::chrono::steady_clock::now();
  operation();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// As timeSideBySide, for operations that need setting up apart from what is timed: each returns the
// microseconds of its own timed part.
template <class Figure, class Baseline>
void measureSideBySide(benchmark::State& state, Figure figure, Baseline baseline) {
  std::vector<double> figureTimes;
  std::vector<double> baselineTimes;
  bool figureFirst = true;
  for (auto _ : state) {
    // Alternating the order keeps either from always running on the other's warm caches.
    if (figureFirst) {
      figureTimes.push_back(figure());
      baselineTimes.push_back(baseline());
    } else {
      baselineTimes.push_back(baseline());
      figureTimes.push_back(figure());
    }
    figureFirst = !figureFirst;
  }
  // The first run of each apart: a first call that loads or warms what later ones reuse shows there,
  // not in the median.
  state.counters["first_figure_us"] = figureTimes.empty() ? 0 : figureTimes.front();
  state.counters["first_baseline_us"] = baselineTimes.empty() ? 0 : baselineTimes.front();
  const double figureMedian = medianOf(std::move(figureTimes));
  const double baselineMedian = medianOf(std::move(baselineTimes));
  state.counters["figure_us"] = figureMedian;
  state.counters["baseline_us"] = baselineMedian;
  state.counters["ratio"] = baselineMedian > 0 ? figureMedian / baselineMedian : 0;
}

// Counters: figure_us, baseline_us (medians), ratio = figure_us / baseline_us, and first_figure_us,
// first_baseline_us (the first run of each).
template <class Figure, class Baseline>
void timeSideBySide(benchmark::State& state, Figure figure, Baseline baseline) {
  measureSideBySide(state, [&] { return microsecondsOf(figure); }, [&] { return microsecondsOf(baseline); });
}

}  // namespace wayfern::bench
