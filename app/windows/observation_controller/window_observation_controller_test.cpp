#include "app/windows/observation_controller/window_observation_controller.hpp"

#include <gtest/gtest.h>

#include "app/windows/observation_controller/testing/controller_test_fixture.hpp"

namespace wayfern {
namespace {

using ControllerEvent = WindowObservationControllerEvent;
using ControllerFailure = WindowObservationControllerFailure;
using Requirement = WindowObservationSourceRequirement;
using Source = WindowEvidenceSource;
using State = WindowObservationController::State;
using Names = std::vector<std::string>;

class WindowObservationControllerTest : public testing::ControllerTestFixture {};

TEST_F(WindowObservationControllerTest, SnapshotsAdvanceWithEachBatchAndTheStreamEndsWithTheWindow) {
  startReading();
  EXPECT_EQ(eventNames(), (Names{"snapshot", "applicationActivated"}));
  const auto initial = reader->eventsOf<ControllerEvent::snapshot>().front().value;
  EXPECT_EQ(initial.revision, 0u);
  EXPECT_EQ(initial.identity, kTarget);
  EXPECT_EQ(reader->eventsOf<ControllerEvent::applicationActivated>().front().processID, kFrontmost);

  const WindowGeometry geometry = testing::geometryAt(100, 200);
  windowServer->send(observed(WindowObservedFact::geometry{geometry}, Source::windowServer));
  io.poll();
  ASSERT_EQ(eventNames().back(), "snapshot");
  const WindowSnapshot moved = std::get<ControllerEvent::snapshot>(lastEvent().value).value;
  EXPECT_EQ(moved.revision, 1u);
  EXPECT_EQ(moved.geometryRevision, WindowGeometryRevision{1});
  EXPECT_EQ(moved.observationID, initial.observationID);

  // A batch still pending when the window closes reaches the reader ahead of the end.
  windowServer->send(observed(WindowObservedFact::visibility{WindowVisibility::orderedOnScreen}, Source::windowServer));
  windowServer->send(WindowObservationEvent::targetClosed{kTarget, testing::evidenceOf(Source::windowServer)});
  io.poll();
  EXPECT_EQ(eventNames(), (Names{"snapshot", "applicationActivated", "snapshot", "snapshot", "targetClosed"}));
  const WindowSnapshot closed = std::get<ControllerEvent::targetClosed>(lastEvent().value).value;
  EXPECT_EQ(closed.revision, 3u);
  ASSERT_TRUE(std::holds_alternative<WindowFact<WindowLifecycle>::known>(closed.lifecycle.value));
  EXPECT_EQ(std::get<WindowFact<WindowLifecycle>::known>(closed.lifecycle.value).candidate.value,
            WindowLifecycle::closed);
  EXPECT_TRUE(reader->ended());
  EXPECT_EQ(controller->state(), State::finished);

  // Nothing of any source counts any more.
  windowServer->send(
      observed(WindowObservedFact::visibility{WindowVisibility::notOrderedOnScreen}, Source::windowServer));
  io.poll();
  EXPECT_EQ(controller->snapshot().revision, 3u);
}

TEST_F(WindowObservationControllerTest,
       StartsTheActivationSourceThenTheRequiredSourcesInOrderAndTheSupplementaryOnesLater) {
  makeController();
  windowServer->holdNextObserve();
  auto started = foundation::testing::futureOfAwaitable(io.get_executor(), controller->start());
  io.poll();
  EXPECT_EQ(activation->observeCallCount(), 1);
  EXPECT_EQ(windowServer->heldCallCount(), 1);
  EXPECT_EQ(displaySystem->observeCallCount(), 0);
  EXPECT_EQ(accessibility->observeCallCount(), 0);
  // `start` returns once the required sources have started, without waiting for the supplementary one.
  accessibility->holdNextObserve();
  windowServer->releaseHeldObserve();
  io.poll();
  EXPECT_EQ(displaySystem->observeCallCount(), 1);
  EXPECT_EQ(accessibility->heldCallCount(), 1);
  ASSERT_TRUE(foundation::test_support::isReady(started));
  EXPECT_TRUE(started.get());
  EXPECT_EQ(accessibility->observedIdentities().front(), kTarget);
  accessibility->releaseHeldObserve();
  io.poll();
}

TEST_F(WindowObservationControllerTest, ConfigurationsAreCheckedBeforeAnythingStarts) {
  struct ConfigurationCase {
    const char* name;
    std::vector<WindowObservationSourceConfiguration> configurations;
    ControllerFailure expected;
  };
  const ConfigurationCase cases[] = {
      {"none", {}, ControllerFailure::observationSourcesMissing{}},
      {"one source twice, neither required",
       {{accessibility, Requirement::supplementary},
        {windowServer, Requirement::supplementary},
        {accessibility, Requirement::supplementary}},
       ControllerFailure::duplicateObservationSource{Source::accessibility}},
      {"only supplementary",
       {{accessibility, Requirement::supplementary}, {windowServer, Requirement::supplementary}},
       ControllerFailure::requiredObservationSourceMissing{}},
  };
  for (const auto& [name, configurations, expected] : cases) {
    SCOPED_TRACE(name);
    makeController(configurations);
    const auto stream = startController();
    ASSERT_FALSE(stream);
    EXPECT_EQ(stream.error(), expected);
    EXPECT_EQ(controller->state(), State::idle);
  }
  EXPECT_EQ(activation->observeCallCount(), 0);
}

TEST_F(WindowObservationControllerTest, ASecondStartFailsAndLeavesTheRunningControllerAlone) {
  startReading();
  const auto again = startController();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), ControllerFailure(ControllerFailure::alreadyStarted{kTarget}));
  EXPECT_EQ(controller->state(), State::running);
  EXPECT_FALSE(reader->ended());
}

TEST_F(WindowObservationControllerTest, StartFailuresEndTheController) {
  const WindowObservationSourceError denied = WindowObservationSourceError::permissionDenied{Source::windowServer};
  windowServer->failNextObserve(denied);
  makeController();
  auto stream = startController();
  ASSERT_FALSE(stream);
  EXPECT_EQ(stream.error(), ControllerFailure(ControllerFailure::observationStart{Source::windowServer, denied}));
  EXPECT_EQ(controller->state(), State::finished);
  EXPECT_EQ(displaySystem->observeCallCount(), 0);

  activation->failNextObserve(ApplicationActivationFailure::frontmostApplicationUnavailable{});
  makeController();
  const auto refused = startController();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), ControllerFailure(ControllerFailure::applicationActivationStart{
                                 ApplicationActivationFailure::frontmostApplicationUnavailable{}}));
}

TEST_F(WindowObservationControllerTest, StopDuringAPendingStartEndsTheStreamAtOnce) {
  makeController();
  displaySystem->holdNextObserve();
  auto started = foundation::testing::futureOfAwaitable(io.get_executor(), controller->start());
  io.poll();
  controller->stop();
  EXPECT_EQ(controller->state(), State::finished);
  displaySystem->releaseHeldObserve();
  io.poll();
  ASSERT_TRUE(foundation::test_support::isReady(started));
  auto stream = started.get();
  ASSERT_TRUE(stream);
  reader.emplace(io.get_executor(), std::move(*stream));
  io.poll();
  EXPECT_TRUE(reader->ended());
  EXPECT_TRUE(reader->events().empty());
  // The source that finished starting afterwards is not read.
  displaySystem->send(observed(WindowObservedFact::fullscreen{WindowFullscreen::windowed}, Source::displaySystem));
  io.poll();
  EXPECT_EQ(controller->snapshot().revision, 0u);
  EXPECT_EQ(accessibility->observeCallCount(), 0);
}

TEST_F(WindowObservationControllerTest, CancellingTheStartEndsTheControllerWithStartupCancelled) {
  makeController();
  windowServer->holdNextObserve();
  boost::asio::cancellation_signal cancel;
  auto started = foundation::testing::futureOfAwaitable(io.get_executor(), controller->start(), cancel.slot());
  io.poll();
  ASSERT_EQ(windowServer->heldCallCount(), 1);
  cancel.emit(boost::asio::cancellation_type::terminal);
  io.poll();
  ASSERT_TRUE(foundation::test_support::isReady(started));
  const auto stream = started.get();
  ASSERT_FALSE(stream);
  EXPECT_EQ(stream.error(), ControllerFailure(ControllerFailure::startupCancelled{}));
  EXPECT_EQ(controller->state(), State::finished);
  EXPECT_EQ(displaySystem->observeCallCount(), 0);
}

TEST_F(WindowObservationControllerTest, StopOnAnIdleOrFinishedControllerChangesNothing) {
  makeController();
  controller->stop();
  EXPECT_EQ(controller->state(), State::idle);
  startReading();
  controller->stop();
  io.poll();
  EXPECT_TRUE(reader->ended());
  controller->stop();
  EXPECT_EQ(controller->state(), State::finished);
}

TEST_F(WindowObservationControllerTest, ActivationsOfEveryProcessAreDeliveredAndOnlyTheOwnersTerminationEndsTheWindow) {
  startReading();
  activation->activate(77);
  activation->terminate(77);
  io.poll();
  EXPECT_EQ(eventNames(), (Names{"snapshot", "applicationActivated", "applicationActivated"}));
  EXPECT_EQ(reader->eventsOf<ControllerEvent::applicationActivated>().back().processID, 77);
  activation->terminate(kTarget.processID);
  io.poll();
  EXPECT_EQ(eventNames().back(), "processTerminated");
  const WindowSnapshot last = std::get<ControllerEvent::processTerminated>(lastEvent().value).value;
  EXPECT_EQ(std::get<WindowFact<WindowLifecycle>::known>(last.lifecycle.value).candidate.value,
            WindowLifecycle::processTerminated);
  EXPECT_TRUE(reader->ended());
}

TEST_F(WindowObservationControllerTest, RequiredSourceAndActivationFailuresEndTheController) {
  const WindowObservationSourceError streamFailure =
      WindowObservationSourceError::streamFailed{Source::windowServer, -7};
  struct EndingCase {
    const char* name;
    std::function<void()> end;
    ControllerFailure expected;
  };
  const EndingCase cases[] = {
      {"window server fails", [&] { windowServer->send(WindowObservationEvent::sourceFailed{streamFailure}); },
       ControllerFailure::observation{Source::windowServer, streamFailure}},
      {"window server's stream ends", [this] { windowServer->latestStream()->finish(); },
       ControllerFailure::streamEndedUnexpectedly{WindowObservationStream::observation{Source::windowServer}}},
      {"activation fails",
       [this] {
         activation->fail(
             ApplicationActivationFailure::notificationApplicationMissing{ApplicationNotificationKind::activated});
       },
       ControllerFailure::applicationActivation{
           ApplicationActivationFailure::notificationApplicationMissing{ApplicationNotificationKind::activated}}},
      {"activation stream ends", [this] { activation->latestStream()->finish(); },
       ControllerFailure::streamEndedUnexpectedly{WindowObservationStream::applicationActivation{}}},
  };
  for (const auto& [name, end, expected] : cases) {
    SCOPED_TRACE(name);
    makeController();
    startReading();
    end();
    io.poll();
    ASSERT_EQ(eventNames().back(), "failed");
    EXPECT_EQ(std::get<ControllerEvent::failed>(lastEvent().value).failure, expected);
    EXPECT_TRUE(reader->ended());
    // Later events of other sources are ignored.
    displaySystem->send(observed(WindowObservedFact::spacePhase{DesktopSpacePhase::stable}, Source::displaySystem));
    io.poll();
    EXPECT_EQ(controller->snapshot().revision, 0u);
  }
}

TEST_F(WindowObservationControllerTest, CancellingTheReaderStopsTheController) {
  startReading();
  reader->cancel();
  io.poll();
  EXPECT_EQ(controller->state(), State::finished);
}

TEST_F(WindowObservationControllerTest, SnapshotsTheReaderHasNotTakenAreCoalescedAndCounted) {
  makeController();
  auto stream = startController();
  ASSERT_TRUE(stream);
  for (double x : {10.0, 20.0, 30.0}) {
    windowServer->send(observed(WindowObservedFact::geometry{testing::geometryAt(x, 0)}, Source::windowServer));
  }
  io.poll();
  // The activation moved the initial snapshot into the queue; the second and third batch replaced a pending one.
  EXPECT_EQ(controller->coalescedSnapshotCount(), 2u);
  reader.emplace(io.get_executor(), std::move(*stream));
  io.poll();
  // The activation was queued before the batches, so it comes first with the snapshot pending at its arrival.
  EXPECT_EQ(eventNames(), (Names{"snapshot", "applicationActivated", "snapshot"}));
  EXPECT_EQ(reader->eventsOf<ControllerEvent::snapshot>().back().value.revision, 3u);
}

}  // namespace
}  // namespace wayfern
