#pragma once
// A controller over scripted sources on a test's io_context and virtual clock: the accessibility source
// supplementary, the window-server and display-system sources required, as the desktop factory
// configures them.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <memory>
#include <optional>
#include <vector>

#include "app/windows/observation_controller/testing/controller_event_reader.hpp"
#include "app/windows/observation_controller/window_observation_controller.hpp"
#include "app/windows/observation_model/testing/observation_test_values.hpp"
#include "app/windows/observation_sources/testing/scripted_observation_sources.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern::testing {

class ControllerTestFixture : public ::testing::Test {
 protected:
  static constexpr WindowIdentity kTarget{812, 4410};
  static constexpr std::int32_t kFrontmost = 500;

  void TearDown() override {
    reader.reset();
    if (controller) controller->stop();
    controller.reset();
    io.poll();
  }

  std::vector<WindowObservationSourceConfiguration> standardConfiguration() const {
    using Requirement = WindowObservationSourceRequirement;
    return {{accessibility, Requirement::supplementary},
            {windowServer, Requirement::required},
            {displaySystem, Requirement::required}};
  }

  void makeController(std::optional<std::vector<WindowObservationSourceConfiguration>> configurations = std::nullopt) {
    controller = WindowObservationController::make(io.get_executor(), clock, WindowObservationID::random(), kTarget,
                                                   configurations.value_or(standardConfiguration()), activation);
  }

  // Starts the controller and runs everything that is ready; `start` must have ended by then.
  std::expected<WindowObservationEventStream, WindowObservationControllerFailure> startController() {
    auto started = foundation::testing::futureOfAwaitable(io.get_executor(), controller->start());
    io.poll();
    if (!foundation::test_support::isReady(started)) {
      ADD_FAILURE() << "start did not end";
      return std::unexpected(WindowObservationControllerFailure::startupContractViolation{});
    }
    return started.get();
  }

  // Makes (unless made) and starts the controller and reads its events from then on.
  void startReading() {
    if (!controller) makeController();
    auto stream = startController();
    ASSERT_TRUE(stream);
    reader.emplace(io.get_executor(), std::move(*stream));
    io.poll();
  }

  std::vector<std::string> eventNames() const { return testing::eventNames(reader->events()); }
  const WindowObservationControllerEvent& lastEvent() const { return reader->events().back(); }

  // Moves the virtual clock one deadline at a time, running what each wakes.
  void advance(foundation::Clock::Duration by) {
    clock.advance(by, [this] { io.poll(); });
  }

  // A batch of one observation, with the evidence a source of `source` stamps.
  static WindowObservationEvent observed(WindowObservedFact fact, WindowEvidenceSource source,
                                         WindowIdentity identity = kTarget) {
    std::vector<WindowObservation> observations;
    observations.push_back(observationOf(identity, std::move(fact), evidenceOf(source)));
    return WindowObservationEvent::observed{batchOf(std::move(observations))};
  }

  boost::asio::io_context io;
  foundation::VirtualClock clock;
  foundation::test_support::PollGuard guard{io.get_executor()};
  std::shared_ptr<ScriptedWindowObservationSource> accessibility =
      std::make_shared<ScriptedWindowObservationSource>(WindowEvidenceSource::accessibility);
  std::shared_ptr<ScriptedWindowObservationSource> windowServer =
      std::make_shared<ScriptedWindowObservationSource>(WindowEvidenceSource::windowServer);
  std::shared_ptr<ScriptedWindowObservationSource> displaySystem =
      std::make_shared<ScriptedWindowObservationSource>(WindowEvidenceSource::displaySystem);
  std::shared_ptr<ScriptedApplicationActivationSource> activation =
      std::make_shared<ScriptedApplicationActivationSource>(kFrontmost);
  std::shared_ptr<WindowObservationController> controller;
  std::optional<ControllerEventReader> reader;
};

}  // namespace wayfern::testing
