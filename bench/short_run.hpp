#pragma once
// The suite runs every benchmark once, briefly, so that one which crashes or fails fails CI: its CTest
// entry sets CT_BENCHMARK_SHORT_RUN=1, and a benchmark then measures the short count or size it names
// here instead of the full one `./dev bench` measures. A short run's figures mean nothing.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace wayfern::bench {

inline bool isShortRun() {
  static const bool shortRun = [] {
    const char* value = std::getenv("CT_BENCHMARK_SHORT_RUN");
    return value != nullptr && std::string_view(value) == "1";
  }();
  return shortRun;
}

// `measured` in a measuring run, `brief` in the suite's short run.
inline std::int64_t measuredOrShort(std::int64_t measured, std::int64_t brief = 1) {
  return isShortRun() ? brief : measured;
}

// The arguments a benchmark is measured at, or the fewer and smaller ones of the suite's short run.
inline std::vector<std::int64_t> measuredOrShortArguments(std::vector<std::int64_t> measured,
                                                           std::vector<std::int64_t> brief) {
  return isShortRun() ? brief : measured;
}

}  // namespace wayfern::bench
