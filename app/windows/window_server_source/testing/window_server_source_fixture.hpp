#pragma once
// What the tests of the window-server sources share: a simulated desktop with one 1920x1080 display (as
// testing::singleDisplayTopology() describes it), a test io_context and virtual clock, and a reader that
// collects a source stream's events until the test lets the stream go.
#include <gtest/gtest.h>

#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/system/system_error.hpp>

#include <memory>
#include <optional>
#include <vector>

#include "app/windows/observation_model/window_observation_event.hpp"
#include "app/windows/observation_sources/observation_stream.hpp"
#include "app/windows/observation_sources/testing/observation_stream_reader.hpp"
#include "app/windows/desktop_topology/screen_desktop_topology_provider.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern::testing {

using SourceEventReader = ObservationStreamReader<WindowObservationEvent>;

// The events a reader has received so far, in order.
inline std::vector<WindowObservationEvent> eventsOf(const SourceEventReader& reader) {
  std::vector<WindowObservationEvent> events;
  for (const auto& arrival : reader.arrivals()) events.push_back(arrival.event);
  return events;
}

// A clock whose sleeps fail, once armed, when they end: as a broken timer would.
class FailingSleepClock final : public foundation::Clock {
 public:
  explicit FailingSleepClock(foundation::VirtualClock& inner) : inner_(inner) {}
  void failSleeps() { failing_ = true; }

  TimePoint now() const override { return inner_.now(); }
  foundation::ContinuousClock::time_point continuousNow() const override { return inner_.continuousNow(); }
  boost::asio::awaitable<void> sleepUntil(TimePoint deadline) override {
    co_await inner_.sleepUntil(deadline);
    if (failing_) throw boost::system::system_error(boost::asio::error::fault);
  }

 private:
  foundation::VirtualClock& inner_;
  bool failing_ = false;
};

// A window of `identity` at top-left window-server bounds, on space 1.
inline platform::SimulatedWindow simulatedWindow(WindowIdentity identity,
                                                 platform::DesktopRect bounds = {100, 200, 800, 600},
                                                 std::vector<std::uint64_t> spaces = {1}) {
  platform::SimulatedWindow window;
  window.windowID = identity.windowID;
  window.ownerProcessID = identity.processID;
  window.bounds = bounds;
  window.spaces = std::move(spaces);
  return window;
}

class WindowServerSourceFixture : public ::testing::Test {
 protected:
  static constexpr WindowIdentity kWindow{812, 4410};
  static constexpr WindowIdentity kOtherWindow{813, 4411};

  WindowServerSourceFixture() {
    desktop->setScreens({{platform::RecordValue::integer(1), {0, 0, 1920, 1080}, {0, 0, 1920, 1080}}});
    desktop->setMainDisplayID(1);
  }

  void addWindow(WindowIdentity identity, platform::DesktopRect bounds = {100, 200, 800, 600}) {
    desktop->addWindow(simulatedWindow(identity, bounds));
  }

  void advance(foundation::Clock::Duration by) {
    clock.advance(by, [this] { io.poll(); });
  }

  boost::asio::io_context io;
  foundation::test_support::PollGuard keepPolling{io.get_executor()};
  foundation::VirtualClock clock;
  // Destroyed before the io_context its callers' completions go to.
  foundation::BlockingExecutor blocking;
  std::shared_ptr<platform::SimulatedDesktop> desktop = std::make_shared<platform::SimulatedDesktop>(&clock);
  std::shared_ptr<ScreenDesktopTopologyProvider> topology = std::make_shared<ScreenDesktopTopologyProvider>(desktop);
};

// The facts of an `observed` event, in order; empty for any other event.
inline std::vector<WindowObservedFact> factsOf(const WindowObservationEvent& event) {
  std::vector<WindowObservedFact> facts;
  if (const auto* observed = std::get_if<WindowObservationEvent::observed>(&event.value)) {
    for (const auto& observation : observed->batch.observations()) facts.push_back(observation.fact);
  }
  return facts;
}

inline std::vector<WindowObservedFactKind> factKindsOf(const WindowObservationEvent& event) {
  std::vector<WindowObservedFactKind> kinds;
  for (const auto& fact : factsOf(event)) kinds.push_back(fact.kind());
  return kinds;
}

}  // namespace wayfern::testing
