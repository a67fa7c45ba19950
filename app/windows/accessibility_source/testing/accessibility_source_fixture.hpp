#pragma once
// A simulated desktop with one screen and the target window, its application's accessibility tree
// tied to that window, and an accessibility observation source over them on the test's io_context and
// virtual clock. Element reads run on the io_context, so what a test sees after `io.poll()` is settled.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <chrono>
#include <memory>
#include <optional>

#include "app/windows/accessibility_source/ax_window_observation_source.hpp"
#include "app/windows/accessibility_source/testing/deferred_accessibility_call_lanes.hpp"
#include "app/windows/accessibility_source/testing/observation_event_reader.hpp"
#include "app/windows/desktop_topology/screen_desktop_topology_provider.hpp"
#include "app/windows/observation_model/testing/observation_test_values.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "platform/accessibility/simulated/simulated_accessibility.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern::testing {

class AccessibilitySourceWorld {
 public:
  static constexpr WindowIdentity kTarget{812, 4410};
  // Top-left (100, 200), 800 x 600 on a 1920 x 1080 screen: bottom-left (100, 280).
  static constexpr platform::DesktopRect kTargetBounds{100, 200, 800, 600};
  static constexpr std::chrono::milliseconds kCoalescing{50};

  AccessibilitySourceWorld() {
    desktop.setScreens({{platform::RecordValue::integer(1), {0, 0, 1920, 1080}, {0, 0, 1920, 1050}}});
    desktop.setMainDisplayID(1);
    desktop.addWindow({.windowID = kTarget.windowID, .ownerProcessID = kTarget.processID, .bounds = kTargetBounds});
    application = accessibility.addApplication(kTarget.processID);
    window = accessibility.addWindowElement(kTarget.processID, kTarget.windowID);
    accessibility.setAttribute(application, "AXWindows", platform::AccessibilityValue::elements({window}));
  }

  ~AccessibilitySourceWorld() {
    readers.clear();
    source.reset();
    io.poll();
  }
  AccessibilitySourceWorld(const AccessibilitySourceWorld&) = delete;
  AccessibilitySourceWorld& operator=(const AccessibilitySourceWorld&) = delete;

  AXWindowObservationSource::Dependencies dependencies() {
    return {io.get_executor(), clock, accessibility, desktop, topology, deferredAccessibilityCallLanes(io.get_executor())};
  }

  void makeSource(foundation::Clock::Duration interval = kCoalescing) {
    auto made = AXWindowObservationSource::make(dependencies(), interval);
    ASSERT_TRUE(made);
    source = *made;
  }

  // Observes and runs everything that is ready; `observe` must have ended by then.
  std::expected<ObservationStream<WindowObservationEvent>, WindowObservationSourceError> observe(
      WindowIdentity identity = kTarget) {
    if (!source) makeSource();
    auto observed = foundation::testing::futureOfAwaitable(io.get_executor(), source->observe(identity));
    io.poll();
    if (!foundation::test_support::isReady(observed)) {
      ADD_FAILURE() << "observe did not end";
      return std::unexpected(WindowObservationSourceError::invalidPayload{WindowEvidenceSource::accessibility});
    }
    return observed.get();
  }

  // Observes and reads the stream from then on; the reader's index.
  std::size_t startReading(WindowIdentity identity = kTarget) {
    auto stream = observe(identity);
    EXPECT_TRUE(stream) << "observe failed";
    if (!stream) return 0;
    readers.push_back(std::make_unique<ObservationEventReader>(io.get_executor(), std::move(*stream)));
    io.poll();
    return readers.size() - 1;
  }
  ObservationEventReader& reader(std::size_t index = 0) { return *readers.at(index); }

  void advance(foundation::Clock::Duration by) {
    clock.advance(by, [this] { io.poll(); });
  }
  void postNotification(std::string_view name) {
    accessibility.postNotification(window, name);
  }

  boost::asio::io_context io;
  foundation::test_support::PollGuard guard{io.get_executor()};
  foundation::VirtualClock clock;
  platform::SimulatedDesktop desktop{&clock};
  platform::SimulatedAccessibility accessibility{
      &clock, &desktop, [this](std::function<void()> work) { boost::asio::post(io, std::move(work)); }};
  // The fixture owns the desktop; the provider only reads it.
  std::shared_ptr<ScreenDesktopTopologyProvider> topology = std::make_shared<ScreenDesktopTopologyProvider>(
      std::shared_ptr<platform::DisplayScreens>(std::shared_ptr<void>(), &desktop));
  platform::AccessibilityElement application;
  platform::AccessibilityElement window;
  std::shared_ptr<AXWindowObservationSource> source;
  std::vector<std::unique_ptr<ObservationEventReader>> readers;
};

// The world as a test fixture; a table test makes a fresh world per case.
class AccessibilitySourceFixture : public ::testing::Test, public AccessibilitySourceWorld {};

// The geometry of the one observation of an `observed` event, or nothing.
inline std::optional<WindowGeometry> geometryOf(const WindowObservationEvent& event) {
  const auto* observed = std::get_if<WindowObservationEvent::observed>(&event.value);
  if (!observed || observed->batch.observations().size() != 1) return std::nullopt;
  const auto* geometry = std::get_if<WindowObservedFact::geometry>(&observed->batch.observations()[0].fact.value);
  if (!geometry) return std::nullopt;
  return geometry->value;
}

inline std::optional<WindowLifecycle> lifecycleOf(const WindowObservationEvent& event) {
  const auto* observed = std::get_if<WindowObservationEvent::observed>(&event.value);
  if (!observed || observed->batch.observations().size() != 1) return std::nullopt;
  const auto* lifecycle = std::get_if<WindowObservedFact::lifecycle>(&observed->batch.observations()[0].fact.value);
  if (!lifecycle) return std::nullopt;
  return lifecycle->value;
}

}  // namespace wayfern::testing
