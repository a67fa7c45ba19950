#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/companion/presentation/testing/companion_coordinator_harness.hpp"

namespace wayfern::companion_coordinator_shutdown_tests {
namespace {

using companion_presentation_testing::CompanionCoordinatorHarness;
using Failure = CompanionPresentationCoordinatorFailure;
using Lifecycle = CompanionPresentationCoordinatorLifecycle;
using Request = CompanionCoordinatorTerminationRequest;
using Evidence = CompanionTargetTerminationEvidence;
using Task = CompanionCoordinatorTask;

class CompanionCoordinatorShutdownTest : public ::testing::Test, public CompanionCoordinatorHarness {
 protected:
  // The target observed windowed with room beside it: the panel is shown.
  void showPanel() {
    start();
    observe();
    ASSERT_TRUE(coordinator->presentationState().is<CompanionPresentationState::visible>());
  }
  std::optional<SurfaceHiddenReason> lastHiddenReason() const {
    if (presenter->applied.empty()) return std::nullopt;
    const auto* hidden = std::get_if<SurfaceVisibility::hidden>(&presenter->applied.back().first.visibility.value);
    return hidden ? std::optional<SurfaceHiddenReason>(hidden->reason) : std::nullopt;
  }
};

TEST_F(CompanionCoordinatorShutdownTest, StopOutsideRunningChangesNothing) {
  build();
  auto unstarted = run(coordinator->stop());
  ASSERT_TRUE(unstarted.has_value());
  EXPECT_EQ(*unstarted, CompanionCloseGeometryOutcome::noReservation{});
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::inactive);
  EXPECT_EQ(gateRevocation(), std::nullopt);

  start();
  ASSERT_TRUE(run(coordinator->stop()).has_value());
  const std::size_t directives = presenter->applied.size();
  auto again = run(coordinator->stop());
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, CompanionCloseGeometryOutcome::noReservation{});
  EXPECT_EQ(presenter->applied.size(), directives);
  EXPECT_EQ(presenter->replies.dismissals.calls(), 1);
}

TEST_F(CompanionCoordinatorShutdownTest, StoppingForTheTargetsEndOutsideRunningNamesTheEvidenceAndTheLifecycle) {
  start();
  ASSERT_TRUE(run(coordinator->stop()).has_value());
  auto refused = run(coordinator->stopForTargetTermination(Evidence::processTerminated));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(),
            Failure::targetTerminationWhileNotRunning(Evidence::processTerminated, Lifecycle::stopped));
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::stopped) << "the refusal does not fail the coordinator";
}

// Both stop paths hide the panel for their reason, revoke the gate with it, end observation and every
// task, retire the panel and end `stopped`.
TEST_F(CompanionCoordinatorShutdownTest, BothStopPathsEndEverythingWithTheirOwnReason) {
  struct Case {
    std::string name;
    std::function<bool(CompanionCoordinatorHarness&)> stop;
    SurfaceHiddenReason reason;
    CompanionAttachmentRevocationReason revocation;
  };
  const std::vector<Case> cases{
      {"closed by the user",
       [](CompanionCoordinatorHarness& test) { return test.run(test.coordinator->stop()).has_value(); },
       SurfaceHiddenReason::userClosed, CompanionAttachmentRevocationReason::userClosed},
      {"target window closed",
       [](CompanionCoordinatorHarness& test) {
         return test.run(test.coordinator->stopForTargetTermination(Evidence::windowClosed)).has_value();
       },
       SurfaceHiddenReason::targetUnavailable, CompanionAttachmentRevocationReason::targetUnavailable},
  };
  for (const Case& stopping : cases) {
    SCOPED_TRACE(stopping.name);
    CompanionCoordinatorHarness test;
    test.start();
    test.observe();
    const std::uint64_t revision = test.coordinator->latestSnapshot()->revision;
    ASSERT_TRUE(stopping.stop(test));
    EXPECT_EQ(test.coordinator->lifecycle(), Lifecycle::stopped);
    EXPECT_EQ(test.coordinator->presentationState(), (CompanionPresentationState::hidden{stopping.reason, revision}));
    ASSERT_FALSE(test.presenter->applied.empty());
    EXPECT_EQ(test.presenter->applied.back().first.visibility, SurfaceVisibility::hidden{stopping.reason});
    EXPECT_EQ(test.gateRevocation(), stopping.revocation);
    EXPECT_EQ(test.target.controller->state(), WindowObservationController::State::finished);
    EXPECT_TRUE(test.heldTasks().empty());
    EXPECT_TRUE(test.presenter->dismissed);
    EXPECT_EQ(test.surface->state(), CompanionSurfaceState::inactive{});
    EXPECT_TRUE(test.coordinator->terminationRequestIssued());
  }
}

TEST_F(CompanionCoordinatorShutdownTest, AStopBeforeAnySnapshotHidesWithRevisionZeroWithoutThePresenter) {
  start();
  auto stopped = run(coordinator->stop());
  ASSERT_TRUE(stopped.has_value());
  EXPECT_EQ(coordinator->presentationState(), (CompanionPresentationState::hidden{SurfaceHiddenReason::userClosed, 0}));
  EXPECT_TRUE(presenter->applied.empty()) << "nothing was shown, so nothing is hidden";
}

TEST_F(CompanionCoordinatorShutdownTest, APresenterThatCannotDismissFailsTheStopAndTheCoordinator) {
  showPanel();
  const CompanionPresentationFailure refusal = CompanionPresentationFailure::desktopInteractionPanelMissing{};
  presenter->replies.dismissals.answerNext(std::unexpected(refusal));
  auto stopped = run(coordinator->stop());
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error(), Failure::presentation(refusal));
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::failed);
  EXPECT_EQ(shownFailure(), Failure::presentation(refusal));
}

TEST_F(CompanionCoordinatorShutdownTest, ATileThatNeverClosesEndsTheStopAtItsDeadline) {
  showPanel();
  presenter->replies.tileCloses.holdNext();
  auto stopping = launch(coordinator->stop());
  EXPECT_FALSE(foundation::test_support::isReady(stopping));
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::stopping);
  EXPECT_EQ(gateRevocation(), std::nullopt) << "the gate stays open until the restore is done";
  advance(CompanionCollaboratorDeadlines::kFullscreenTile);
  ASSERT_TRUE(foundation::test_support::isReady(stopping));
  auto stopped = stopping.get();
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error(), Failure::presentation(CompanionPresentationFailure::fullscreenTile{
                                 std::nullopt, CompanionFullscreenTileFailure::destructionPostconditionTimedOut{}}));
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::failed);
}

TEST_F(CompanionCoordinatorShutdownTest, StoppingForTheTargetsEndRevokesTheGateBeforeItWaitsForAnything) {
  showPanel();
  auto& closing = presenter->replies.tileCloses.holdNext();
  auto stopping = launch(coordinator->stopForTargetTermination(Evidence::processTerminated));
  EXPECT_EQ(gateRevocation(), CompanionAttachmentRevocationReason::targetUnavailable);
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::stopping);
  closing.release({});
  poll();
  ASSERT_TRUE(foundation::test_support::isReady(stopping));
  EXPECT_TRUE(stopping.get().has_value());
}

TEST_F(CompanionCoordinatorShutdownTest, NoTerminationRequestLeavesAStoppedCoordinator) {
  start();
  acceptTerminationRequests();
  ASSERT_TRUE(run(coordinator->stop()).has_value());
  run(coordinator->requestTermination(Request::targetWindowClosed));
  EXPECT_TRUE(terminationRequests.empty());
}

TEST_F(CompanionCoordinatorShutdownTest, StopInAFullScreenTileLeavesTheTargetAndClosesTheTileFirst) {
  start();
  observe({.fullscreen = WindowFullscreen::fullscreen});
  ASSERT_EQ(coordinator->snapshotPath().currentPresentationMode, CompanionPresentationMode::fullscreenTile);
  ASSERT_EQ(presenter->phase, CompanionFullscreenTileBridgePhase::active);
  auto stopped = run(coordinator->stop());
  ASSERT_TRUE(stopped.has_value());
  EXPECT_EQ(*stopped, CompanionCloseGeometryOutcome::noReservation{});
  EXPECT_TRUE(targetWork.zurirevi->operations.empty());
  EXPECT_EQ(presenter->phase, CompanionFullscreenTileBridgePhase::inactive);
  EXPECT_EQ(presenter->replies.tileCloses.calls(), 1);
}

// The target shown in a full-screen tile, then back on the desktop while the system leaves the tile: the
// tile's exit is under way, its evidence held by the presenter.
class CompanionCoordinatorStopDuringTileExitTest : public CompanionCoordinatorShutdownTest {
 protected:
  void SetUp() override {
    start();
    observe({.geometry = testing::geometryAt(0, 0, 1920, 1080), .fullscreen = WindowFullscreen::fullscreen});
    ASSERT_EQ(presenter->phase, CompanionFullscreenTileBridgePhase::active);
    presenter->phase = CompanionFullscreenTileBridgePhase::systemExitPending;
    exit = &presenter->replies.tileExits.holdNext();
    observe();
    ASSERT_TRUE(exit->isWaiting());
    ASSERT_TRUE(coordinator->hasTask(Task::fullscreenExitResolution));
  }
  companion_presentation_testing::HeldReply<companion_presentation_testing::ScriptedCompanionPresenter::TileExit>*
      exit = nullptr;
};

TEST_F(CompanionCoordinatorStopDuringTileExitTest, AStopWaitsForTheTilesExitWithoutCancellingIt) {
  auto stopping = launch(coordinator->stop());
  EXPECT_FALSE(foundation::test_support::isReady(stopping));
  EXPECT_TRUE(exit->isWaiting()) << "the exit was cancelled";
  EXPECT_TRUE(presenter->isShown()) << "hidden before the tile was gone";
  exit->release(CompanionFullscreenTileExitEvidence::parentFullscreenSpaceRemoved);
  poll();
  ASSERT_TRUE(foundation::test_support::isReady(stopping));
  auto stopped = stopping.get();
  ASSERT_TRUE(stopped.has_value());
  EXPECT_EQ(*stopped, CompanionCloseGeometryOutcome::noReservation{});
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::stopped);
  EXPECT_TRUE(heldTasks().empty());
}

// A failure recorded while a stop path waited ends that path with it: nothing leads out of `failed`.
TEST_F(CompanionCoordinatorStopDuringTileExitTest, AFailureWhileTheStopWaitsEndsTheStopWithThatFailure) {
  auto stopping = launch(coordinator->stop());
  const CompanionPresentationFailure refusal = CompanionPresentationFailure::fullscreenTile{
      std::nullopt, CompanionFullscreenTileFailure::systemExitPostconditionTimedOut{}};
  exit->release(std::unexpected(refusal));
  poll();
  ASSERT_TRUE(foundation::test_support::isReady(stopping));
  auto stopped = stopping.get();
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error(), Failure::presentation(refusal));
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::failed);
  EXPECT_EQ(shownFailure(), Failure::presentation(refusal));
  EXPECT_EQ(gateRevocation(), CompanionAttachmentRevocationReason::terminalFailure);
}

}  // namespace
}  // namespace wayfern::companion_coordinator_shutdown_tests
