// The dialog guard on a side-effect call ("browser.page.click") of a tab whose observer runs, with 64
// dialog observers registered over 4 connections, beside the same call with that tab's observer alone;
// both on the same scripted broker over a real Unix socket, so the figure is the guard's sweep of the
// registry and its broker requests.
#include <benchmark/benchmark.h>

#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "browser_provider/service/observer_calls/browser_dialog_calls.hpp"
#include "browser_provider/service/observer_calls/testing/observed_tabs_broker.hpp"

namespace {

using namespace browser_provider;

constexpr int kConnections = 4;
constexpr int kTabsPerConnection = 16;

std::vector<CorvaneZurireviBrowserDiscoveryRecord> fourConnections() {
  std::vector<CorvaneZurireviBrowserDiscoveryRecord> records;
  for (int connection = 1; connection <= kConnections; ++connection) {
    records.push_back(testing::hostRecord("instance-1", "connection-" + std::to_string(connection), connection));
  }
  return records;
}

BrowserPageTarget tabOf(int connection, int tab) {
  return {"instance-1", "connection-" + std::to_string(connection), tab};
}

foundation::Json clickOn(const BrowserPageTarget& target) {
  return foundation::JsonObject{{"target", target.jsonValue()}, {"x", 1}};
}

// The dialog owner on its own broker and cache, with the observers of `observed` started.
struct GuardedTabs {
  explicit GuardedTabs(const std::vector<BrowserPageTarget>& observed)
      : tabs(fourConnections()),
        broker(std::make_shared<CorvaneZurireviBrowserConnectionBrokerClient>(tabs.clientSettings())),
        cache(broker, std::string(testing::kAnsweringBrokerTeam)),
        dialogs(cache, broker) {
    for (const auto& target : observed) {
      tabs.openTab(target);
      if (!dialogs.guardCall("browser.page.inspect", BrowserProgramJSONValue(clickOn(target)))) ready = false;
    }
  }
  ~GuardedTabs() {
    dialogs.tearDown();
    broker->disconnect();
  }

  testing::ObservedTabsBroker tabs;
  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker;
  BrowserConnectionCache cache;
  BrowserDialogCalls dialogs;
  bool ready = true;
};

double guardMicroseconds(benchmark::State& state, GuardedTabs& guarded, const BrowserPageTarget& target) {
  const BrowserProgramJSONValue arguments(clickOn(target));
  const auto start = std::chrono::steady_clock::now();
  const auto guard = guarded.dialogs.guardCall("browser.page.click", arguments);
  const auto elapsed = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  if (!guard) state.SkipWithError(("the guard refused the call: " + guard.error().code()).c_str());
  return elapsed;
}

void DialogGuardOfSixtyFourObserversAgainstOne(benchmark::State& state) {
  std::vector<BrowserPageTarget> all;
  for (int connection = 1; connection <= kConnections; ++connection) {
    for (int tab = 1; tab <= kTabsPerConnection; ++tab) all.push_back(tabOf(connection, tab));
  }
  const BrowserPageTarget clicked = tabOf(kConnections, kTabsPerConnection);
  GuardedTabs many(all);
  GuardedTabs one({clicked});
  if (!many.ready || !one.ready || many.dialogs.registry().entries().size() != all.size()) {
    state.SkipWithError("the observers did not start");
    return;
  }
  wayfern::bench::measureSideBySide(
      state, [&] { return guardMicroseconds(state, many, clicked); },
      [&] { return guardMicroseconds(state, one, clicked); });
}
BENCHMARK(DialogGuardOfSixtyFourObserversAgainstOne)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(wayfern::bench::measuredOrShort(200));

}  // namespace

BENCHMARK_MAIN();
