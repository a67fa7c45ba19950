// A keystroke in the history search to the history list showing that term's threads: the 250 ms pause,
// the page asked of the stand-in runtime through the real bus and catalog, the model's list replaced.
// Beside it, the pause alone on the same clock. The goal: the pause plus under 50 ms.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "app/conversation/history_list/home_history_search.hpp"
#include "app/conversation/history_list/testing/home_view_model_fixture.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"

namespace {

using namespace std::chrono_literals;

class SearchSession : public wayfern::testing::HomeViewModelFixture {
 public:
  SearchSession() { startWith(wayfern::testing::numberedThreads(200)); }
  void TestBody() override {}

  // Microseconds from the edit to the list of `term`'s threads.
  double keystrokeToList(wayfern::HomeHistorySearch& search, const std::string& term) {
    const auto start = std::chrono::steady_clock::now();
    search.termChanged(term);
    const auto shows = [&] {
      return model_->activeHistorySearchTerm() == term &&
             model_->historyState().kind == wayfern::HomeThreadCollectionState::Case::ready;
    };
    if (!runUntil(shows)) std::abort();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  }
  // Microseconds of the pause alone.
  double pauseAlone() {
    const auto start = std::chrono::steady_clock::now();
    auto slept = begin(systemClock_.sleepUntil(systemClock_.now() + wayfern::HomeHistorySearch::kDebounce));
    finish(slept);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  }
  foundation::Clock& realClock() { return systemClock_; }
  boost::asio::any_io_executor mainExecutor() { return main_.get_executor(); }
  const std::shared_ptr<wayfern::HomeViewModel>& model() const { return model_; }
};

void HistorySearchKeystrokeToListAgainstThePause(benchmark::State& state) {
  SearchSession session;
  wayfern::HomeHistorySearch search(session.model(), session.realClock(), session.mainExecutor(), false);
  int round = 0;
  wayfern::bench::measureSideBySide(
      state, [&] { return session.keystrokeToList(search, fmt::format("Thread {}", 1 + round++ % 19)); },
      [&] { return session.pauseAlone(); });
}

}  // namespace

BENCHMARK(HistorySearchKeystrokeToListAgainstThePause)
    ->Iterations(wayfern::bench::measuredOrShort(20))
    ->Unit(benchmark::kMillisecond);
