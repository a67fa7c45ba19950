// The mascot's window-ordering monitor on a stable simulated desktop: one tick (a fresh reading of the
// window order, the eligibility policy's decision, the comparison with the decision last seen) among 50
// windows against the same among 5. A stable desktop publishes nothing, so the tick is all the monitor
// costs while nothing moves, every 50 ms. The reading goes through the real order query, the decision
// through the real policy over the simulated desktop's displays and pointer, with standard controls
// that are already classified after the first tick.
#include <benchmark/benchmark.h>

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <cstdint>
#include <stdexcept>

#include "app/companion/mascot_target_resolution/eligibility/mascot_window_eligibility_policy.hpp"
#include "app/companion/mascot_target_resolution/eligibility/testing/scripted_owned_window_source.hpp"
#include "app/companion/mascot_target_resolution/eligibility/testing/scripted_standard_control_source.hpp"
#include "app/companion/mascot_target_resolution/eligibility/testing/window_server_managed_display_source.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_target_evaluation.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_target_evaluation_test_host.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_window_ordering_monitor.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_window_ordering_monitor_queries.hpp"
#include "app/windows/accessibility_source/testing/deferred_accessibility_call_lanes.hpp"
#include "app/windows/desktop_topology/screen_desktop_topology_provider.hpp"
#include "app/windows/on_screen_order/cg_window_order_query.hpp"
#include "app/windows/pointer_sources/ns_event_pointer_location_source.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace {

constexpr std::int32_t kFrontmost = 100;
constexpr std::int32_t kOwnProcess = 4242;

// A desktop of `windows` windows of as many applications on one display, the frontmost application's in
// front under the pointer, and a monitor whose first tick has recorded the decision.
struct StableDesktop {
  explicit StableDesktop(int windows)
      : orderQuery(io.get_executor(), wayfern::testing::deferredAccessibilityCallLanes(io.get_executor())(), desktop,
                   clock),
        policy(wayfern::MascotWindowEligibilityConfiguration{{}, kOwnProcess, 0, 36.0 / 0.13,
                                                             wayfern::MascotFullscreenWindowFrameResolver::create(1.0).value()},
               wayfern::MascotWindowEligibilitySources{
                   std::make_shared<wayfern::testing::WindowServerManagedDisplaySource>(desktop),
                   std::make_shared<wayfern::ScreenDesktopTopologyProvider>(desktop),
                   std::make_shared<wayfern::NSEventPointerLocationSource>(desktop),
                   std::make_shared<wayfern::testing::ScriptedStandardControlSource>(),
                   std::make_shared<wayfern::testing::ScriptedOwnedWindowSource>(kOwnProcess), clock}),
        host(clock),
        queries(host),
        evaluation(host, queries, orderQuery),
        monitor(io.get_executor(), clock, host, queries, evaluation, orderQuery) {
    constexpr platform::DesktopRect display{0, 0, 1920, 1080};
    desktop->setScreens({{platform::RecordValue::integer(1), display, display}});
    desktop->setMainDisplayID(1);
    desktop->setPointerLocation({400, 500});
    for (int index = windows - 1; index >= 0; --index) {
      desktop->addWindow({.windowID = static_cast<std::uint32_t>(index + 1),
                          .ownerProcessID = kFrontmost + index,
                          .bounds = {20.0 * index, 10.0 * index, 900, 700}});
    }
    host.usePolicy(policy);
    host.activate(kFrontmost);
    host.beginSelection(wayfern::MascotTargetEvaluationTrigger::frontmostApplicationChanged, kFrontmost,
                        wayfern::WindowIdentity{1, kFrontmost});
    tick();
    if (host.applied.size() != 1) throw std::logic_error("the first tick did not record the decision");
  }

  void tick() {
    auto ticked = foundation::testing::futureOfAwaitable(io.get_executor(), monitor.tick());
    io.poll();
    ticked.get();
  }

  // The order reading alone that a tick 50 ms after the last makes, timed: the floor of a tick.
  double timedOrderReading() {
    clock.advance(std::chrono::milliseconds(50));
    auto once = [this] {
      auto read = foundation::testing::futureOfAwaitable(io.get_executor(),
                                                         orderQuery.queryOnScreenOrder(std::chrono::milliseconds(50), false));
      io.poll();
      if (!read.get()) throw std::logic_error("the order reading failed");
    };
    return wayfern::bench::microsecondsOf(once);
  }

  // One tick 50 ms after the last, timed; the desktop is read afresh, as it is at the monitor's cadence.
  double timedTick() {
    clock.advance(std::chrono::milliseconds(50));
    const auto published = host.events.size();
    auto once = [this] { tick(); };
    const double microseconds = wayfern::bench::microsecondsOf(once);
    if (host.events.size() != published) throw std::logic_error("a tick on a stable desktop published");
    return microseconds;
  }

  boost::asio::io_context io;
  foundation::test_support::PollGuard pollGuard{io.get_executor()};
  foundation::VirtualClock clock;
  std::shared_ptr<platform::SimulatedDesktop> desktop = std::make_shared<platform::SimulatedDesktop>();
  wayfern::CGWindowOrderQuery orderQuery;
  wayfern::MascotWindowEligibilityPolicy policy;
  wayfern::testing::RecordingResolverHost host;
  wayfern::MascotWindowOrderingQueries queries;
  wayfern::MascotTargetEvaluation evaluation;
  wayfern::MascotWindowOrderingMonitor monitor;
};

void MonitorTickOf50WindowsAgainst5(benchmark::State& state) {
  StableDesktop large(50);
  StableDesktop small(5);
  wayfern::bench::measureSideBySide(state, [&] { return large.timedTick(); }, [&] { return small.timedTick(); });
  state.counters["large_list_reads"] = static_cast<double>(
      large.desktop->callCount(platform::SimulatedDesktopOperation::copyOnScreenWindowList));
}
BENCHMARK(MonitorTickOf50WindowsAgainst5)->Iterations(wayfern::bench::measuredOrShort(2000));

// The tick's own work over the reading it needs: the reading is linear in the windows on screen.
void MonitorTickOf50WindowsAgainstItsOrderReading(benchmark::State& state) {
  StableDesktop ticked(50);
  StableDesktop read(50);
  wayfern::bench::measureSideBySide(state, [&] { return ticked.timedTick(); }, [&] { return read.timedOrderReading(); });
}
BENCHMARK(MonitorTickOf50WindowsAgainstItsOrderReading)->Iterations(wayfern::bench::measuredOrShort(2000));

}  // namespace
