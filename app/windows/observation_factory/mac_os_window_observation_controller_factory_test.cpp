// The controller factory over the simulated desktop and accessibility: its intervals, the controllers it
// makes, and two controllers of one window sharing one underlying observation per source.
#include "app/windows/observation_factory/mac_os_window_observation_controller_factory.hpp"

#include <gtest/gtest.h>

#include "app/windows/accessibility_source/testing/accessibility_source_fixture.hpp"
#include "app/windows/observation_controller/testing/controller_event_reader.hpp"
#include "app/windows/shared_observation/mac_os_shared_window_observation_source.hpp"
#include "app/windows/window_server_source/testing/run_until.hpp"
#include "foundation/concurrency/blocking_executor.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using FactoryFailure = WindowObservationControllerCreationFailure;
using FactoryConfigurationFailure = WindowObservationSourceConfigurationFailure;

class MacOSWindowObservationControllerFactoryTest : public testing::AccessibilitySourceFixture {
 protected:
  MacOSWindowObservationControllerFactoryTest() {
    desktop.setFrontmostApplication(kTarget.processID);
    desktop.setWindowSpaces(kTarget.windowID, {1});
    desktop.setSpace(1, {platform::kWindowedSpaceType, platform::SpaceTransform::identity()});
  }
  ~MacOSWindowObservationControllerFactoryTest() override {
    controllerReaders.clear();
    for (auto& controller : controllers) controller->stop();
    controllers.clear();
    factory.reset();
    io.poll();
  }

  // The fixture owns the desktop: the factory only reads it.
  template <class Interface>
  std::shared_ptr<Interface> borrowed() {
    return std::shared_ptr<Interface>(std::shared_ptr<void>(), static_cast<Interface*>(&desktop));
  }
  MacOSWindowObservationControllerFactory::Desktop factoryDesktop() {
    return {io.get_executor(),
            clock,
            blocking,
            topology,
            accessibility,
            testing::deferredAccessibilityCallLanes(io.get_executor()),
            borrowed<platform::WorkspaceEvents>(),
            borrowed<platform::WindowListQueries>(),
            borrowed<platform::WindowServerConnection>(),
            borrowed<platform::WindowSpaceOperations>()};
  }

  bool runUntil(const std::function<bool()>& done) { return testing::runIoUntil(io, done); }

  testing::ControllerEventReader& startController(WindowIdentity identity) {
    controllers.push_back(factory->makeController(identity));
    auto started = foundation::testing::futureOfAwaitable(io.get_executor(), controllers.back()->start());
    EXPECT_TRUE(runUntil([&] { return foundation::test_support::isReady(started); }));
    auto stream = started.get();
    EXPECT_TRUE(stream);
    controllerReaders.push_back(std::make_unique<testing::ControllerEventReader>(io.get_executor(), std::move(*stream)));
    io.poll();
    return *controllerReaders.back();
  }

  // Destroyed before the fixture's io_context, which its callers' completions go to.
  foundation::BlockingExecutor blocking;
  std::shared_ptr<MacOSWindowObservationControllerFactory> factory;
  std::vector<std::shared_ptr<WindowObservationController>> controllers;
  std::vector<std::unique_ptr<testing::ControllerEventReader>> controllerReaders;
};

TEST_F(MacOSWindowObservationControllerFactoryTest, TheFirstIntervalNotAboveZeroNamesItsSource) {
  struct IntervalCase {
    const char* name;
    foundation::Clock::Duration accessibility, windowServer, semantics;
    std::optional<FactoryFailure> expected;
  };
  const std::vector<IntervalCase> cases = {
      {"three of 50 ms", 50ms, 50ms, 50ms, std::nullopt},
      {"no accessibility interval", 0ms, 50ms, 50ms,
       FactoryFailure::sourceConfiguration{WindowEvidenceSource::accessibility,
                                           FactoryConfigurationFailure::nonPositiveNotificationCoalescingInterval{0ms}}},
      {"a negative polling interval", 50ms, -1ms, 50ms,
       FactoryFailure::sourceConfiguration{WindowEvidenceSource::windowServer,
                                           FactoryConfigurationFailure::nonPositiveSamplingInterval{-1ms}}},
      {"no sampling interval", 50ms, 50ms, 0ms,
       FactoryFailure::sourceConfiguration{WindowEvidenceSource::displaySystem,
                                           FactoryConfigurationFailure::nonPositiveSamplingInterval{0ms}}},
      {"none at all", 0ms, 0ms, 0ms,
       FactoryFailure::sourceConfiguration{WindowEvidenceSource::accessibility,
                                           FactoryConfigurationFailure::nonPositiveNotificationCoalescingInterval{0ms}}},
  };
  for (const auto& testCase : cases) {
    const auto made = MacOSWindowObservationControllerFactory::make(factoryDesktop(), testCase.accessibility,
                                                                    testCase.windowServer, testCase.semantics);
    if (testCase.expected) {
      ASSERT_FALSE(made) << testCase.name;
      EXPECT_EQ(made.error(), *testCase.expected) << testCase.name;
    } else {
      EXPECT_TRUE(made) << testCase.name;
    }
  }
}

TEST_F(MacOSWindowObservationControllerFactoryTest, ControllersAreIdleWithTheirOwnIDsOverTheSameSharedSources) {
  factory = *MacOSWindowObservationControllerFactory::make(factoryDesktop(), 50ms, 50ms, 50ms);
  const auto calls = desktop.callCount(platform::SimulatedDesktopOperation::copyWindowRecord);
  const auto first = factory->makeController(kTarget);
  const auto second = factory->makeController(kTarget);
  const auto absent = factory->makeController({999, 1});
  EXPECT_NE(first->observationID(), second->observationID());
  for (const auto& controller : {first, second, absent}) {
    EXPECT_EQ(controller->state(), WindowObservationController::State::idle);
  }
  // Building asks the desktop nothing.
  EXPECT_EQ(desktop.callCount(platform::SimulatedDesktopOperation::copyWindowRecord), calls);

  using Requirement = WindowObservationSourceRequirement;
  const auto& configurations = factory->sourceConfigurations();
  ASSERT_EQ(configurations.size(), 3u);
  const std::vector<std::pair<WindowEvidenceSource, Requirement>> expected = {
      {WindowEvidenceSource::accessibility, Requirement::supplementary},
      {WindowEvidenceSource::windowServer, Requirement::required},
      {WindowEvidenceSource::displaySystem, Requirement::required}};
  for (std::size_t index = 0; index < expected.size(); ++index) {
    EXPECT_NE(std::dynamic_pointer_cast<MacOSSharedWindowObservationSource>(configurations[index].source), nullptr);
    EXPECT_EQ(configurations[index].source->evidenceSource(), expected[index].first);
    EXPECT_EQ(configurations[index].requirement, expected[index].second);
  }
  EXPECT_EQ(factory->rawAccessibilitySource()->evidenceSource(), WindowEvidenceSource::accessibility);
}

TEST_F(MacOSWindowObservationControllerFactoryTest, TwoControllersOfOneWindowShareOneObservationPerSource) {
  factory = *MacOSWindowObservationControllerFactory::make(factoryDesktop(), 50ms, 50ms, 50ms);
  auto& first = startController(kTarget);
  auto& second = startController(kTarget);
  // One start-up query of the window server and one accessibility registration serve both.
  EXPECT_EQ(desktop.callCount(platform::SimulatedDesktopOperation::copyWindowRecord), 1u);
  EXPECT_EQ(factory->rawAccessibilitySource()->registrationCount(), 1u);

  const auto knownGeometry = [](const testing::ControllerEventReader& reader) -> std::optional<WindowGeometry> {
    const auto snapshots = reader.eventsOf<WindowObservationControllerEvent::snapshot>();
    if (snapshots.empty()) return std::nullopt;
    const auto* known = std::get_if<WindowFact<WindowGeometry>::known>(&snapshots.back().value.geometry.value);
    if (known == nullptr) return std::nullopt;
    return known->candidate.value;
  };
  for (auto* reader : {&first, &second}) {
    ASSERT_TRUE(runUntil([&] { return knownGeometry(*reader).has_value(); }));
    EXPECT_EQ(knownGeometry(*reader)->frame, testing::globalRect(100, 280, 800, 600));
  }

  // Both sources see the move: the window server's notification at once, the accessibility source's
  // one geometry read one coalescing interval later.
  desktop.moveWindow(kTarget.windowID, {300, 200});
  io.poll();
  advance(50ms);
  for (auto* reader : {&first, &second}) {
    ASSERT_TRUE(runUntil([&] {
      const auto geometry = knownGeometry(*reader);
      return geometry && geometry->frame == testing::globalRect(300, 280, 800, 600);
    }));
  }
}

}  // namespace
}  // namespace wayfern
