// The validation of the whole window list (MacOSComputerWindowRecord.listWindows' decoding): 500
// entries with titles, every field checked, against the baseline of copying the same answer as it
// came (what any reading of it costs at least). Both are timed side by side; the goal is the figure
// under 1 ms, so that the window inventory of an action, sampled up to five times within a second,
// spends on validation a small share of a frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "app/computer_use/window_resolution/window_record.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"

namespace {

constexpr int kListedWindows = 500;

platform::RecordValue windowListOf(int count) {
  namespace key = platform::window_record_key;
  platform::RecordValue::Array entries;
  for (int index = 0; index < count; ++index) {
    entries.push_back(platform::RecordValue::dictionary({
        {std::string(key::windowNumber), platform::RecordValue::integer(1000 + index)},
        {std::string(key::ownerPID), platform::RecordValue::integer(4000 + index % 40)},
        {std::string(key::bounds), platform::boundsRecord({10.0 * index, 20, 800, 600})},
        {std::string(key::layer), platform::RecordValue::integer(index % 7 == 0 ? 101 : 0)},
        {std::string(key::isOnScreen), platform::RecordValue::boolean(index % 3 != 0)},
        {std::string(key::alpha), platform::RecordValue::real(1)},
        {std::string(key::name), platform::RecordValue::text("Document " + std::to_string(index) + " - Editor")},
    }));
  }
  return platform::RecordValue::array(std::move(entries));
}

// Counters: figure_us (validation of 500 entries), baseline_us (a copy of the answer), ratio.
void ListWindowsOf500EntriesAgainstACopy(benchmark::State& state) {
  const std::optional<platform::RecordValue> answer = windowListOf(kListedWindows);
  wayfern::bench::timeSideBySide(
      state,
      [&] {
        const auto records = wayfern::MacOSComputerWindowRecord::decodeWindowList(answer, std::nullopt, false);
        if (!records || records->size() != static_cast<std::size_t>(kListedWindows)) {
          std::cerr << "window records benchmark: the list did not decode\n";
          std::abort();
        }
        benchmark::DoNotOptimize(records);
      },
      [&] {
        auto copy = answer;
        benchmark::DoNotOptimize(copy);
      });
}
BENCHMARK(ListWindowsOf500EntriesAgainstACopy)
    ->Iterations(wayfern::bench::measuredOrShort(200))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
