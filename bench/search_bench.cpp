// A search that pages a list of 2,000 rows to its last row: the application makes only the 25 rows it
// shows, so the search reads, matches and fingerprints the list after each of its 79 pages. The target
// is the simulated accessibility layer (no bus round trips), and the 150 ms settle after each page and
// the scroll bar's position polls before it run on the virtual clock, so the figure is the search's own
// work; in real use those waits add at least 79 x 225 ms. The baseline is the same search matching in
// its first read, without a page.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>

#include "app/computer_use/search/testing/simulated_paged_window.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"

namespace {

constexpr std::size_t kSearchedRows = 2000;
constexpr std::size_t kShownRows = 25;

// One search in a window of its own, timed alone.
double searchMicroseconds(const std::string& query, std::int64_t expectedPages) {
  wayfern::testing::SimulatedPagedWindow window;
  const auto list = window.pagedList(kSearchedRows, kShownRows, true);
  window.setWindowChildren({list->list});
  const auto start = std::chrono::steady_clock::now();
  const auto result = window.search(window.request({query}, 100));
  const auto took = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  const auto pages = result && result->scroll ? result->scroll->scrollsPerformed : 0;
  if (!result || result->status != wayfern::ComputerSearchStatus::matched || pages != expectedPages) {
    std::cerr << "search benchmark: the search of " << query << " did not match after " << expectedPages << " pages\n";
    std::abort();
  }
  return took;
}

void SearchOf2000PagedRowsToTheLastAgainstAFirstPageMatch(benchmark::State& state) {
  const auto pages = static_cast<std::int64_t>((kSearchedRows - kShownRows + kShownRows - 1) / kShownRows);
  wayfern::bench::measureSideBySide(
      state, [&] { return searchMicroseconds("Row 2000", pages); }, [] { return searchMicroseconds("Row 7", 0); });
  state.counters["pages"] = static_cast<double>(pages);
}

BENCHMARK(SearchOf2000PagedRowsToTheLastAgainstAFirstPageMatch)
    ->Iterations(wayfern::bench::measuredOrShort(5))
    ->Unit(benchmark::kMillisecond);

}  // namespace
