#include "app/home_settings/permission_guide/coordinator/permission_guide_presentation_coordinator.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "app/home_settings/permission_guide/coordinator/testing/permission_guide_coordinator_fixture.hpp"

namespace wayfern {
namespace {

using CoordinatorTargetState = PermissionGuideTargetState;
using CoordinatorIssue = PermissionGuideSurfaceIssue;

class PermissionGuidePresentationCoordinatorTest : public testing::PermissionGuideCoordinatorFixture {
 protected:
  static CoordinatorIssue guideTargetNotConfigured() {
    return CoordinatorIssue::attachment{
        SurfaceAttachmentError::targetNotConfigured{AttachedSurfaceKind::permissionGuide}};
  }
};

TEST_F(PermissionGuidePresentationCoordinatorTest, StartsOnceAndNeverAgainAfterTheFinish) {
  ASSERT_TRUE(start());
  EXPECT_TRUE(coordinator->isRunning());
  EXPECT_EQ(controller->state(), WindowObservationController::State::running);
  EXPECT_EQ(start().error(), CoordinatorFailure(CoordinatorFailure::alreadyStarted{}));

  coordinator->finish(Completion::replaced{});
  EXPECT_EQ(start().error(), CoordinatorFailure(CoordinatorFailure::alreadyStarted{}));
  EXPECT_EQ(completions.size(), 1u);
}

TEST_F(PermissionGuidePresentationCoordinatorTest, TheInitialSnapshotIsEvaluatedWithoutShowingAnything) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(coordinator->latestSnapshot());
  EXPECT_EQ(coordinator->latestSnapshot()->revision, 0u);
  EXPECT_FALSE(coordinator->isTargetApplicationActive());

  // The revision-0 snapshot awaits its first revision: the activation only sets the flag.
  activateSettings();
  EXPECT_TRUE(coordinator->isTargetApplicationActive());
  EXPECT_TRUE(presenter->log().empty());
  ASSERT_TRUE(std::holds_alternative<CoordinatorTargetState::targeted>(surface->targetState().value));
  EXPECT_EQ(std::get<CoordinatorTargetState::targeted>(surface->targetState().value).target.snapshotToken,
            WindowSnapshotToken::of(controller->snapshot()));

  activate(kFrontmost);
  EXPECT_FALSE(coordinator->isTargetApplicationActive());
}

TEST_F(PermissionGuidePresentationCoordinatorTest, AFailedObservationStartFailsTheSurfaceAndTheOwnersFinishReportsIt) {
  const WindowObservationSourceError refusal = WindowObservationSourceError::permissionDenied{Source::windowServer};
  windowServer->failNextObserve(refusal);

  const auto started = start();
  const CoordinatorFailure expected = CoordinatorFailure::observationStart{
      WindowObservationControllerFailure::observationStart{Source::windowServer, refusal}};
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), expected);
  EXPECT_TRUE(completions.empty());
  EXPECT_FALSE(coordinator->isRunning());
  EXPECT_FALSE(coordinator->isFinished());
  const CoordinatorTargetState failedSurface = CoordinatorTargetState::failed{
      requestID, CoordinatorIssue::observation{
                     WindowObservationControllerFailure::observationStart{Source::windowServer, refusal}}};
  EXPECT_EQ(surface->targetState(), failedSurface);

  // The owner ends it with that failure: the panel closes, the surface keeps its first issue.
  coordinator->finish(Completion::failed{started.error()});
  EXPECT_EQ(presenter->log(), (Log{"close"}));
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_EQ(completions.front().second, Completion(Completion::failed{expected}));
  EXPECT_EQ(surface->targetState(), failedSurface);
}

TEST_F(PermissionGuidePresentationCoordinatorTest, ASurfaceThatRefusesTheRequestStopsTheStartBeforeTheObservation) {
  ASSERT_TRUE(surface->beginTarget(requestID, WindowSnapshot::initial(controller->observationID(), kTarget)));
  ASSERT_TRUE(surface->end(requestID));

  const auto started = start();
  ASSERT_FALSE(started);
  EXPECT_EQ(
      started.error(),
      CoordinatorFailure(CoordinatorFailure::surface{PermissionGuideSurfaceTransitionError::requestReused{requestID}}));
  EXPECT_EQ(controller->state(), WindowObservationController::State::idle);
  EXPECT_EQ(activation->observeCallCount(), 0);
  EXPECT_TRUE(presenter->log().empty());
}

TEST_F(PermissionGuidePresentationCoordinatorTest, TheEventStreamEndingWhileRunningFailsTheGuide) {
  ASSERT_TRUE(start());
  showWindowAt(200, 150);
  activateSettings();
  controller->stop();
  io.poll();

  EXPECT_EQ(presenter->log(), (Log{"#0 visible (488, 174, 480, 96)", "close"}));
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_EQ(completions.front().second,
            Completion(Completion::failed{CoordinatorFailure::observationEndedUnexpectedly{}}));
  EXPECT_EQ(surface->targetState(),
            CoordinatorTargetState(CoordinatorTargetState::failed{requestID, guideTargetNotConfigured()}));
}

TEST_F(PermissionGuidePresentationCoordinatorTest, AFailingSupplementarySourceLeavesTheGuideAsItIs) {
  const WindowObservationSourceError missing =
      WindowObservationSourceError::accessibility{AccessibilityObservationFailure::targetElementMissing{kTarget}};
  ASSERT_TRUE(start());
  showWindowAt(200, 150);
  activateSettings();
  accessibility->send(WindowObservationEvent::sourceFailed{missing});
  io.poll();
  // Every restart after the next activation fails too, until the recovery gives up (0.25 s, 1.25 s, 3.25 s).
  for (int attempt = 0; attempt < 3; ++attempt) accessibility->failNextObserve(missing);
  activateSettings();
  advance(std::chrono::milliseconds(3250));

  EXPECT_EQ(accessibility->observeCallCount(), 4);
  EXPECT_TRUE(coordinator->isRunning());
  EXPECT_TRUE(completions.empty());
  EXPECT_EQ(presenter->log(), (Log{"#0 visible (488, 174, 480, 96)"}));
}

TEST_F(PermissionGuidePresentationCoordinatorTest, AFinishedGuideIgnoresTheEventsStillQueued) {
  ASSERT_TRUE(start());
  showWindowAt(200, 150);
  activateSettings();
  // Queued but not yet read when the owner finishes.
  windowServer->send(WindowObservationEvent::observed{testing::batchOf(
      {testing::observationOf(kTarget, WindowObservedFact::geometry{testing::geometryAt(300, 150, 780, 640)},
                              testing::evidenceOf(Source::windowServer))})});
  coordinator->finish(Completion::userDismissed{});
  io.poll();

  EXPECT_EQ(presenter->log(), (Log{"#0 visible (488, 174, 480, 96)", "#1 hidden userClosed", "close"}));
  EXPECT_EQ(completions.size(), 1u);
  EXPECT_EQ(surface->targetState(), CoordinatorTargetState(CoordinatorTargetState::inactive{}));
  EXPECT_TRUE(surface->retiredRequestIDs().contains(requestID));
}

TEST_F(PermissionGuidePresentationCoordinatorTest, ACoordinatorTheOwnerDropsEndsItsLoopWithoutACompletion) {
  ASSERT_TRUE(start());
  showWindowAt(200, 150);
  activateSettings();
  coordinator.reset();
  io.poll();
  showWindowAt(300, 150);
  activate(kFrontmost);

  EXPECT_EQ(presenter->log(), (Log{"#0 visible (488, 174, 480, 96)"}));
  EXPECT_TRUE(completions.empty());
  // The loop let go of the event stream, which stops the controller.
  EXPECT_EQ(controller->state(), WindowObservationController::State::finished);
}

TEST_F(PermissionGuidePresentationCoordinatorTest, AFinishDuringTheObservationStartKeepsTheGuideFromRunning) {
  windowServer->holdNextObserve();
  auto started = foundation::testing::futureOfAwaitable(io.get_executor(), coordinator->start());
  io.poll();
  ASSERT_EQ(windowServer->heldCallCount(), 1);

  coordinator->finish(Completion::replaced{});
  windowServer->releaseHeldObserve();
  io.poll();
  ASSERT_TRUE(foundation::test_support::isReady(started));
  showWindowAt(200, 150);
  activateSettings();

  EXPECT_FALSE(coordinator->isRunning());
  EXPECT_EQ(presenter->log(), (Log{"close"}));
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_EQ(completions.front().second, Completion(Completion::replaced{}));
  EXPECT_EQ(controller->state(), WindowObservationController::State::finished);
}

TEST_F(PermissionGuidePresentationCoordinatorTest, TheCompletionHandlerMayDropTheCoordinator) {
  bool dropped = false;
  coordinator = PermissionGuidePresentationCoordinator::make(
      io.get_executor(), requestID, controller, surface, PermissionGuideSnapshotPresentationPolicy{},
      *PermissionGuidePlacementPolicy::make(PermissionGuidePlacementConfiguration::guideValues()), presenter,
      [&](const PermissionGuideRequestID&, const Completion&) {
        coordinator.reset();
        dropped = true;
      });
  ASSERT_TRUE(start());
  showWindowAt(200, 150);
  activateSettings();
  windowServer->send(WindowObservationEvent::targetClosed{kTarget, testing::evidenceOf(Source::windowServer)});
  io.poll();

  EXPECT_TRUE(dropped);
  EXPECT_FALSE(coordinator);
  EXPECT_EQ(presenter->log(), (Log{"#0 visible (488, 174, 480, 96)", "#1 hidden targetUnavailable", "close"}));
}

}  // namespace
}  // namespace wayfern
