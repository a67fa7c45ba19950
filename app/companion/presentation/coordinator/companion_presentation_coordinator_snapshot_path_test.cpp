#include <gtest/gtest.h>

#include <vector>

#include "app/companion/presentation/testing/companion_coordinator_harness.hpp"

namespace wayfern::companion_coordinator_snapshot_path_tests {
namespace {

using companion_presentation_testing::CompanionCoordinatorHarness;
using companion_presentation_testing::ObservedTargetFacts;
using Failure = CompanionPresentationCoordinatorFailure;
using Lifecycle = CompanionPresentationCoordinatorLifecycle;
using Mode = CompanionPresentationMode;

const ObservedTargetFacts kFullscreen{.geometry = testing::geometryAt(0, 0, 1920, 1080),
                                      .fullscreen = WindowFullscreen::fullscreen};

class CompanionCoordinatorSnapshotPathTest : public ::testing::Test, public CompanionCoordinatorHarness {
 protected:
  const CompanionPlacementPolicy placement{CompanionPlacementConfiguration::applicationValues()};

  std::uint64_t latestRevision() const { return coordinator->latestSnapshot()->revision; }
  const CompanionSurfaceDirective& lastDirective() const { return presenter->applied.back().first; }
};

TEST_F(CompanionCoordinatorSnapshotPathTest, AWindowedTargetWithRoomGetsThePanelBesideItsRightEdge) {
  start();
  const ObservedTargetFacts facts;
  observe(facts);
  EXPECT_EQ(coordinator->presentationState(), CompanionPresentationState::visible{latestRevision()});
  ASSERT_EQ(presenter->applied.size(), 1u);
  EXPECT_EQ(presenter->applied[0].second, Mode::desktopAttachment);
  EXPECT_TRUE(lastDirective().visibility.isVisible());
  EXPECT_EQ(lastDirective().layout.frame, *placement.companionFrame(facts.geometry.frame, facts.geometry.visibleScreenFrame));
  EXPECT_EQ(coordinator->snapshotPath().currentPresentationMode, Mode::desktopAttachment);
  EXPECT_EQ(coordinator->snapshotPath().lastPresentationGeometry, facts.geometry);
  EXPECT_TRUE(targetWork.zurirevi->operations.empty()) << "the target had room";
  EXPECT_EQ(coordinator->roomMaking().initialGeometryLifecycle.decision(),
            CompanionInitialGeometryDecision::completed{});
}

TEST_F(CompanionCoordinatorSnapshotPathTest, ATargetThatMovesIsFollowedWithoutAnotherPlacement) {
  start();
  observe();
  const WindowGeometry moved = testing::geometryAt(300, 250);
  observe({.geometry = moved});
  target.sendAccessibilityGeometry(moved);
  poll();
  ASSERT_EQ(presenter->applied.size(), 3u);
  EXPECT_EQ(lastDirective().layout.frame, *placement.companionFrame(moved.frame, moved.visibleScreenFrame));
  EXPECT_EQ(coordinator->snapshotPath().lastPresentationGeometry, moved);
  EXPECT_EQ(coordinator->presentationState(), CompanionPresentationState::visible{latestRevision()});
  EXPECT_EQ(managedDisplay->managedDisplayQueries.size(), 1u) << "only the first placement reads the display";
}

// In full screen a window-server change that accessibility does not confirm leaves the tile where it is;
// the user's resize reported a moment later explains it, and the latest snapshot is looked at again.
TEST_F(CompanionCoordinatorSnapshotPathTest, AnExplainedChangeIsFollowedOnceTheInteractionIsReported) {
  start();
  observe(kFullscreen);
  target.sendAccessibilityGeometry(kFullscreen.geometry);
  poll();
  const WindowGeometry narrower = testing::geometryAt(0, 0, 1600, 1080);
  observe({.geometry = narrower, .fullscreen = WindowFullscreen::fullscreen});
  const AppKitGlobalRect unchanged = placement.fullscreenPlacement(kFullscreen.geometry, 390)->companionFrame;
  ASSERT_TRUE(coordinator->presentationState().is<CompanionPresentationState::visible>());
  EXPECT_EQ(lastDirective().layout.frame, unchanged) << "followed a change nothing explained";
  const int entries = presenter->replies.tileDirectives.calls();
  target.reportGeometryInteraction(WindowGeometryInteractionKind::resized);
  poll();
  EXPECT_EQ(presenter->replies.tileDirectives.calls(), entries + 1) << "the latest snapshot was not looked at again";
  EXPECT_EQ(lastDirective().layout.frame, placement.fullscreenPlacement(narrower, 390)->companionFrame);
}

TEST_F(CompanionCoordinatorSnapshotPathTest, AnInteractionNothingAwaitedLooksAtNoSnapshotAgain) {
  start();
  observe();
  const std::size_t directives = presenter->applied.size();
  target.reportGeometryInteraction();
  poll();
  EXPECT_EQ(presenter->applied.size(), directives);
}

TEST_F(CompanionCoordinatorSnapshotPathTest, AMinimizedTargetHidesAShownPanelAndAHiddenOneWithoutThePresenter) {
  start();
  observe({.lifecycle = WindowLifecycle::minimized});
  EXPECT_EQ(coordinator->presentationState(),
            (CompanionPresentationState::hidden{SurfaceHiddenReason::targetMinimized, latestRevision()}));
  EXPECT_TRUE(presenter->applied.empty()) << "nothing was shown yet";
  observe();
  ASSERT_TRUE(presenter->isShown());
  observe({.lifecycle = WindowLifecycle::minimized});
  EXPECT_EQ(lastDirective().visibility, SurfaceVisibility::hidden{SurfaceHiddenReason::targetMinimized});
  EXPECT_FALSE(presenter->isShown());
}

TEST_F(CompanionCoordinatorSnapshotPathTest, APresenterThatFailsToHideEndsTheCoordinator) {
  start();
  observe();
  const CompanionPresentationFailure refusal = CompanionPresentationFailure::desktopInteractionPanelMissing{};
  presenter->replies.directives.answerNext(std::unexpected(refusal));
  observe({.lifecycle = WindowLifecycle::minimized});
  EXPECT_EQ(shownFailure(), Failure::presentation(refusal));
}

TEST_F(CompanionCoordinatorSnapshotPathTest, AManagedDisplayMissingFromTheTopologyEndsTheCoordinator) {
  managedDisplay->managedDisplay = 9;
  start();
  observe();
  EXPECT_EQ(shownFailure(), Failure::managedDisplay(WindowManagedDisplayFailure::displayNotInTopology{9}));
  EXPECT_TRUE(presenter->applied.empty());
}

TEST_F(CompanionCoordinatorSnapshotPathTest, AFullScreenTileIsAsWideAsTheConfigurationFirstAndThenAsThePanelSays) {
  start();
  observe(kFullscreen);
  ASSERT_EQ(presenter->applied.size(), 1u);
  EXPECT_EQ(presenter->applied[0].second, Mode::fullscreenTile);
  EXPECT_EQ(lastDirective().layout.frame.rawValue.width, 390);
  presenter->contentWidth = 300;
  observe(kFullscreen);
  ASSERT_EQ(presenter->applied.size(), 2u);
  EXPECT_EQ(lastDirective().layout.frame.rawValue.width, 300);
  EXPECT_EQ(coordinator->snapshotPath().currentPresentationMode, Mode::fullscreenTile);
}

// On a slow machine the person may take the window out of full screen while its tile is still being made:
// the tile's entry finds the target windowed, and the companion, still running, goes beside the window as
// the next snapshot shows it, while a tile failure of another kind still ends it.
TEST_F(CompanionCoordinatorSnapshotPathTest, ATileForATargetThatLeftFullScreenMeanwhileGivesWayToThePanelBesideIt) {
  start();
  presenter->replies.tileDirectives.answerNext(std::unexpected(CompanionPresentationFailure::fullscreenTile{
      std::nullopt, CompanionFullscreenTileFailure::targetFullscreenSpaceUnavailable{}}));
  observe(kFullscreen);
  ASSERT_EQ(coordinator->lifecycle(), Lifecycle::running) << "the tile's late entry ended the companion";
  EXPECT_TRUE(coordinator->presentationState().is<CompanionPresentationState::awaiting>());
  const ObservedTargetFacts windowed;
  observe(windowed);
  ASSERT_FALSE(presenter->applied.empty());
  EXPECT_EQ(presenter->applied.back().second, Mode::desktopAttachment);
  EXPECT_EQ(lastDirective().layout.frame, *placement.companionFrame(windowed.geometry.frame, windowed.geometry.visibleScreenFrame));
  EXPECT_EQ(coordinator->presentationState(), CompanionPresentationState::visible{latestRevision()});

  const CompanionPresentationFailure refused =
      CompanionPresentationFailure::fullscreenTile{std::nullopt, CompanionFullscreenTileFailure::tileCreationRejected{}};
  presenter->replies.tileDirectives.answerNext(std::unexpected(refused));
  observe(kFullscreen);
  EXPECT_EQ(shownFailure(), Failure::presentation(refused));
}

// The observation task takes the next event only once a snapshot is processed: of a burst that arrives
// meanwhile only the newest snapshot is processed next.
TEST_F(CompanionCoordinatorSnapshotPathTest, OfABurstDuringProcessingOnlyTheNewestIsProcessedNext) {
  start();
  auto& entering = presenter->replies.tileDirectives.holdNext();
  observe(kFullscreen);
  ASSERT_TRUE(entering.isWaiting());
  const std::uint64_t processing = latestRevision();
  for (int burst = 0; burst < 3; ++burst) observe(kFullscreen);
  EXPECT_EQ(coordinator->snapshotProcessingQueue().activeRevision(), processing);
  EXPECT_EQ(latestRevision(), processing);
  entering.release({});
  poll();
  EXPECT_EQ(presenter->replies.tileDirectives.calls(), 2);
  EXPECT_EQ(latestRevision(), processing + 3);
  EXPECT_EQ(coordinator->presentationState(), CompanionPresentationState::visible{processing + 3});
  EXPECT_EQ(coordinator->snapshotProcessingQueue().activeRevision(), std::nullopt);
}

// A stop that comes while a snapshot waits on the presenter has the last word: the waiting snapshot
// shows nothing once it resumes, and the one that arrived behind it is never processed.
TEST_F(CompanionCoordinatorSnapshotPathTest, AStopDuringProcessingDropsTheQueueAndTheResumedPresentation) {
  start();
  auto& entering = presenter->replies.tileDirectives.holdNext();
  observe(kFullscreen);
  observe(kFullscreen);
  ASSERT_TRUE(entering.isWaiting());
  ASSERT_TRUE(run(coordinator->stop()).has_value());
  EXPECT_EQ(coordinator->snapshotProcessingQueue().activeRevision(), std::nullopt);
  const CompanionPresentationState stopped = coordinator->presentationState();
  entering.release({});
  poll();
  EXPECT_EQ(coordinator->presentationState(), stopped);
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::stopped);
  EXPECT_EQ(presenter->replies.tileDirectives.calls(), 1);
  EXPECT_EQ(coordinator->snapshotPath().currentPresentationMode, std::nullopt);
}

TEST_F(CompanionCoordinatorSnapshotPathTest, ATileEntryThatNeverCompletesEndsTheCoordinatorAtItsDeadline) {
  start();
  presenter->replies.tileDirectives.holdNext();
  observe(kFullscreen);
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::running);
  advance(CompanionCollaboratorDeadlines::kFullscreenTile);
  ASSERT_TRUE(shownFailure().has_value());
  EXPECT_EQ(shownFailure()->kind(), Failure::Case::presentation);
}

}  // namespace
}  // namespace wayfern::companion_coordinator_snapshot_path_tests
