#pragma once
// The world of the evaluation and monitor tests: the real order query over a simulated desktop, read with
// virtual latency, a recording resolver, and the queries, evaluations and monitor between them.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/companion/mascot_target_resolution/resolver/mascot_target_evaluation.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_target_evaluation_test_host.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_window_ordering_monitor.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_window_ordering_monitor_queries.hpp"
#include "app/windows/accessibility_source/testing/deferred_accessibility_call_lanes.hpp"
#include "app/windows/on_screen_order/cg_window_order_query.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern::testing {

using Trigger = MascotTargetEvaluationTrigger;
using Event = MascotTargetResolutionEvent;
using platform::SimulatedDesktopOperation;

inline constexpr std::int32_t kEditor = 100;
inline constexpr std::int32_t kBrowser = 200;
inline constexpr std::int32_t kTerminal = 300;
inline constexpr std::uint32_t kEditorWindow = 1;
inline constexpr WindowIdentity kTarget{kEditorWindow, kEditor};

// A compact account of what was published, for comparing sequences.
inline std::vector<std::string> kinds(const std::vector<Event>& events) {
  std::vector<std::string> kinds;
  for (const auto& event : events) {
    kinds.push_back(std::visit(
        CaseVisitor{
            [](const Event::evaluating& evaluating) {
              return "evaluating " + std::string(rawValueOf(evaluating.evaluation.trigger));
            },
            [](const Event::evaluationFailed& failed) {
              return std::string(std::holds_alternative<MascotTargetResolutionFailure::windowOrdering>(failed.failure.value)
                                     ? "failed windowOrdering"
                                     : "failed other");
            },
            [](const Event::windowOrderingQueryDiscarded&) { return std::string("discarded"); },
            [](const Event::unavailable&) { return std::string("unavailable"); },
            [](const auto&) { return std::string("other"); },
        },
        event.value));
  }
  return kinds;
}

// The monitor beside the evaluations and queries it uses, the resolver around them recording: the editor
// is frontmost with its window as the selection's target, behind the browser's and the terminal's windows.
struct ResolverWorld {
  ResolverWorld()
      : desktop(&clock),
        orderQuery(io.get_executor(), testing::deferredAccessibilityCallLanes(io.get_executor())(),
                   std::shared_ptr<platform::WindowListQueries>(std::shared_ptr<void>(), &desktop), clock),
        source(orderQuery, clock),
        host(clock),
        queries(host),
        evaluation(host, queries, source),
        monitor(io.get_executor(), clock, host, queries, evaluation, source) {
    host.attach(queries);
    host.onFinish = [this] { monitor.stop(); };
    desktop.addWindow({.windowID = 3, .ownerProcessID = kTerminal, .bounds = {900, 100, 700, 500}});
    desktop.addWindow({.windowID = 2, .ownerProcessID = kBrowser, .bounds = {600, 300, 1000, 700}});
    desktop.addWindow({.windowID = kEditorWindow, .ownerProcessID = kEditor, .bounds = {100, 200, 800, 600}});
    host.activate(kEditor);
    host.beginSelection(Trigger::frontmostApplicationChanged, kEditor, kTarget);
  }

  void advance(std::chrono::nanoseconds by) {
    io.poll();
    clock.advance(by, [this] { io.poll(); });
    io.poll();
  }
  // Starts the monitor and lets its first tick see the desktop as it is.
  void startSettled() {
    ASSERT_TRUE(monitor.start());
    advance(std::chrono::milliseconds(50));
    mark();
  }
  // What is published after this is looked at on its own.
  void mark() {
    published = host.events.size();
    appliedBefore = host.applied.size();
  }
  std::vector<Event> since() const { return host.eventsOf(published); }
  std::vector<AppliedDecision> appliedSince() const {
    return {host.applied.begin() + static_cast<std::ptrdiff_t>(appliedBefore), host.applied.end()};
  }
  std::size_t listReads() const { return desktop.callCount(SimulatedDesktopOperation::copyOnScreenWindowList); }

  boost::asio::io_context io;
  foundation::test_support::PollGuard pollGuard{io.get_executor()};
  foundation::VirtualClock clock;
  platform::SimulatedDesktop desktop;
  CGWindowOrderQuery orderQuery;
  DelayedOrderSource source;
  RecordingResolverHost host;
  MascotWindowOrderingQueries queries;
  MascotTargetEvaluation evaluation;
  MascotWindowOrderingMonitor monitor;
  std::size_t published = 0;
  std::size_t appliedBefore = 0;
};

}  // namespace wayfern::testing
