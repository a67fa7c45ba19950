// One target snapshot through the presentation coordinator on the scripted desktop of its harness (no
// I/O): the window server's batch reduced by the real observation controller, then the coordinator's
// policy, geometry fusion, placement, surface model and the directive handed to the scripted presenter.
// Beside it, in alternation, the same batch reduced by a controller of its own whose events are only
// drained: what the coordinator adds is the difference.
#include <benchmark/benchmark.h>

#include <boost/asio/io_context.hpp>

#include <memory>

#include "app/companion/presentation/testing/companion_coordinator_harness.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern::companion_snapshot_processing_bench {
namespace {

using companion_presentation_testing::CompanionCoordinatorHarness;
using companion_presentation_testing::CompanionObservedTarget;

// A controller nobody presents for: its events are taken off the stream and dropped.
struct DrainedController {
  DrainedController() {
    foundation::spawnTask(io, drain(), "lone controller drain");
    io.poll();
  }
  ~DrainedController() {
    target.controller->stop();
    io.poll();
  }
  boost::asio::awaitable<void> drain() {
    auto events = co_await target.controller->start();
    if (!events) co_return;
    started = true;
    while (co_await events->next()) ++drained;
  }

  boost::asio::io_context io;
  foundation::VirtualClock clock;
  CompanionObservedTarget target{io.get_executor(), clock, CompanionCoordinatorHarness::kTarget,
                                 CompanionCoordinatorHarness::kTarget.processID};
  bool started = false;
  std::size_t drained = 0;
};

void OneSnapshotProcessedAgainstTheControllerAlone(benchmark::State& state) {
  CompanionCoordinatorHarness harness;
  harness.start();
  harness.observe();
  DrainedController alone;
  if (!harness.coordinator->presentationState().is<CompanionPresentationState::visible>() || !alone.started) {
    state.SkipWithError("the coordinator did not present the first snapshot, or the lone controller did not start");
    return;
  }
  const std::size_t appliedBefore = harness.presenter->applied.size();
  int step = 0;
  bench::timeSideBySide(
      state,
      [&] {
        // Moved each time, so every snapshot is a new frame to place the panel beside.
        harness.observe({.geometry = testing::geometryAt(300 + (++step % 64), 250)});
      },
      [&] {
        alone.target.sendFacts({.geometry = testing::geometryAt(300 + (step % 64), 250)});
        alone.io.poll();
      });
  const std::size_t directives = harness.presenter->applied.size() - appliedBefore;
  state.counters["directives_per_snapshot"] = step > 0 ? double(directives) / step : 0;
  if (directives < std::size_t(step)) state.SkipWithError("a snapshot was processed without a directive");
  if (!harness.coordinator->presentationState().is<CompanionPresentationState::visible>()) {
    state.SkipWithError("the coordinator left the visible state");
  }
}
BENCHMARK(OneSnapshotProcessedAgainstTheControllerAlone)->Iterations(wayfern::bench::measuredOrShort(2000));

}  // namespace
}  // namespace wayfern::companion_snapshot_processing_bench
