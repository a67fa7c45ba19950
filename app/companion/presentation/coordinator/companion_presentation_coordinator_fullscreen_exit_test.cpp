// The way back from a full-screen tile: the tile is asked to end, its exit awaited, and the panel returns
// beside the target only once a snapshot shows it windowed on a settled space with window-server geometry
// from after the exit; a target that stayed in its own full-screen space closes the companion.
#include <gtest/gtest.h>

#include "app/companion/presentation/testing/companion_coordinator_harness.hpp"
#include "app/companion/presentation/testing/stamped_target_observations.hpp"

namespace wayfern::companion_fullscreen_exit_scenario_tests {
namespace {

using namespace std::chrono_literals;
using companion_presentation_testing::ObservedTargetFacts;
using Resolution = CompanionFullscreenExitResolution;
using Requirement = CompanionFullscreenExitGeometryEvidenceRequirement;
using Evidence = CompanionFullscreenTileExitEvidence;
using WallTime = std::chrono::system_clock::time_point;

const ObservedTargetFacts kFullscreen{.fullscreen = WindowFullscreen::fullscreen};
const ObservedTargetFacts kWindowed{};

class CompanionFullscreenExitTest : public ::testing::Test,
                                    public companion_presentation_testing::CompanionCoordinatorHarness {
 protected:
  // Running, with the panel shown as a tile beside the full-screen target.
  void SetUp() override {
    start();
    coordinator->setCloseRequestHandler([this](const CompanionActivationID& id) { closeRequests.push_back(id); });
    observe(kFullscreen);
    ASSERT_EQ(presenter->shownMode, CompanionPresentationMode::fullscreenTile);
    ASSERT_EQ(presenter->phase, CompanionFullscreenTileBridgePhase::active);
  }

  const Resolution& resolution() const { return coordinator->dragAndSpaces().fullscreenExitResolution; }
  bool awaitsSpaceTransition() const {
    return coordinator->presentationState() ==
           State{State::awaiting{CompanionSnapshotAwaitingReason::spaceTransition{}}};
  }
  bool shownOnDesktop() const {
    return presenter->shownMode == CompanionPresentationMode::desktopAttachment &&
           coordinator->presentationState().is<State::visible>();
  }
  void reportTileExitBegan() {
    presenter->setInteractionHandler(coordinator->panelInteractionHandler());
    presenter->interact(CompanionPanelInteraction::fullscreenTileExitBegan{});
    poll();
  }

  std::vector<CompanionActivationID> closeRequests;
};

TEST_F(CompanionFullscreenExitTest, AWindowedTargetEndsTheTileAndThePanelReturnsBesideIt) {
  auto& exit = presenter->replies.tileExits.holdNext();
  observe(kWindowed);
  const WallTime windowedAt = target.observedAt;

  // The windowed geometry the window server reported is cited, and required again after the exit.
  ASSERT_EQ(presenter->exitRequests.size(), 1u);
  const auto& request = presenter->exitRequests.front();
  EXPECT_EQ(request.windowServerGeometryObservedAt, windowedAt);
  EXPECT_EQ(request.surfaceID, context.surfaceID);
  EXPECT_EQ(request.targetContextID, context.targetContextID());
  EXPECT_EQ(request.snapshotToken, WindowSnapshotToken::of(*coordinator->latestSnapshot()));
  EXPECT_EQ(resolution(), Resolution{Resolution::resolving{Requirement::observedAtOrAfter{windowedAt}}});
  EXPECT_TRUE(awaitsSpaceTransition());
  EXPECT_TRUE(coordinator->hasTask(Task::fullscreenExitResolution));

  // Meanwhile snapshots wait. The latest one is observed exactly at the cited time, which satisfies the
  // requirement: once the tile is gone it is processed again at once, without waiting for another.
  companion_presentation_testing::sendWindowServerFacts(target, kWindowed, windowedAt);
  poll();
  EXPECT_TRUE(awaitsSpaceTransition());
  EXPECT_EQ(presenter->exitRequests.size(), 1u);

  exit.release(Evidence::parentFullscreenSpaceRemoved);
  poll();
  EXPECT_TRUE(shownOnDesktop());
  EXPECT_EQ(resolution(), Resolution{Resolution::inactive{}});
  EXPECT_EQ(coordinator->dragAndSpaces().fullscreenExitWindowedGeometryObservedAt, std::nullopt);
  EXPECT_FALSE(coordinator->hasTask(Task::fullscreenExitResolution));
  EXPECT_TRUE(closeRequests.empty());
}

TEST_F(CompanionFullscreenExitTest, WithoutWindowedGeometryBeforeTheExitOnlyLaterGeometryBringsThePanelBack) {
  const WallTime began = std::chrono::system_clock::now();
  auto& exit = presenter->replies.tileExits.holdNext();
  reportTileExitBegan();
  const auto* resolving = std::get_if<Resolution::resolving>(&resolution().value);
  ASSERT_NE(resolving, nullptr);
  const auto* after = std::get_if<Requirement::observedAfter>(&resolving->geometryRequirement.value);
  ASSERT_NE(after, nullptr) << "no windowed geometry was seen while the tile existed";
  const WallTime exitBegan = after->time;
  EXPECT_GE(exitBegan + kFullscreenExitGeometryLead, began);
  exit.release(Evidence::parentFullscreenSpaceRemoved);
  poll();
  ASSERT_TRUE(std::holds_alternative<Resolution::resolved>(resolution().value));

  companion_presentation_testing::sendWindowServerFacts(target, kWindowed, exitBegan);
  poll();
  EXPECT_TRUE(awaitsSpaceTransition()) << "geometry from the requirement's moment is not after it";
  companion_presentation_testing::sendWindowServerFacts(target, kWindowed, exitBegan + 1ms);
  poll();
  EXPECT_TRUE(shownOnDesktop());
}

// As an EWMH window manager leaves full screen: the window server reports the windowed frame while the
// full-screen fact still holds, the tile's exit begins, and only then the fact turns windowed; the frame
// is not reported again, since it does not change.
TEST_F(CompanionFullscreenExitTest, AWindowedFrameReportedJustBeforeTheExitBringsThePanelBack) {
  const WallTime framed = std::chrono::system_clock::now() - 20ms;
  companion_presentation_testing::sendWindowServerFacts(
      target, {.geometry = wayfern::testing::geometryAt(300, 240), .fullscreen = WindowFullscreen::fullscreen}, framed);
  poll();
  ASSERT_EQ(presenter->shownMode, CompanionPresentationMode::fullscreenTile);
  presenter->replies.tileExits.answerNext(Evidence::parentFullscreenSpaceRemoved);
  reportTileExitBegan();
  ASSERT_TRUE(std::holds_alternative<Resolution::resolved>(resolution().value));

  target.windowServer->send(WindowObservationEvent::observed{wayfern::testing::batchOf(
      {wayfern::testing::observationOf(target.identity, WindowObservedFact::fullscreen{WindowFullscreen::windowed},
                                       companion_presentation_testing::evidenceAt(WindowEvidenceSource::windowServer,
                                                                                  std::chrono::system_clock::now()))})});
  poll();
  EXPECT_TRUE(shownOnDesktop());
  EXPECT_EQ(resolution(), Resolution{Resolution::inactive{}});
}

TEST_F(CompanionFullscreenExitTest, AnExitTheSystemBeganIsFollowedByTheNextSnapshot) {
  presenter->phase = CompanionFullscreenTileBridgePhase::systemExitPending;
  presenter->replies.tileExits.holdNext();
  observe(kFullscreen);
  EXPECT_TRUE(std::holds_alternative<Resolution::resolving>(resolution().value));
  EXPECT_TRUE(awaitsSpaceTransition());
  EXPECT_TRUE(presenter->exitRequests.empty()) << "nothing to request: the system is leaving already";
}

struct StayedFullScreenCase {
  const char* name;
  Evidence evidence;
  bool closes;
};

class CompanionFullscreenExitStayedTest : public CompanionFullscreenExitTest,
                                          public ::testing::WithParamInterface<StayedFullScreenCase> {};

TEST_P(CompanionFullscreenExitStayedTest, ATargetThatStaysFullScreenWaitsOrClosesByWhatBecameOfItsSpace) {
  presenter->replies.tileExits.answerNext(GetParam().evidence);
  // The snapshot that is already in is judged as soon as the tile is gone.
  reportTileExitBegan();
  if (!GetParam().closes) observe(kFullscreen);
  if (GetParam().closes) {
    EXPECT_EQ(closeRequests, std::vector{context.activationID});
    EXPECT_EQ(resolution(), Resolution{Resolution::inactive{}});
  } else {
    EXPECT_TRUE(closeRequests.empty());
    EXPECT_TRUE(awaitsSpaceTransition());
    EXPECT_TRUE(std::holds_alternative<Resolution::resolved>(resolution().value));
  }
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::running);
}

INSTANTIATE_TEST_SUITE_P(
    BySpace, CompanionFullscreenExitStayedTest,
    ::testing::Values(StayedFullScreenCase{"removed", Evidence::parentFullscreenSpaceRemoved, false},
                      StayedFullScreenCase{"retained", Evidence::parentFullscreenSpaceRetained, true}),
    [](const ::testing::TestParamInfo<StayedFullScreenCase>& stayed) { return std::string(stayed.param.name); });

// Once the panel is gone the presenter has no width to report: a tile shown again takes the configured one.
enum class PanelGone { targetMinimized, closedInRetainedSpace };

class CompanionFullscreenExitPanelGoneTest : public CompanionFullscreenExitTest,
                                             public ::testing::WithParamInterface<PanelGone> {};

TEST_P(CompanionFullscreenExitPanelGoneTest, AFullScreenTargetSeenAgainIsTiledWithoutAskingThePresenterForAWidth) {
  if (GetParam() == PanelGone::targetMinimized) {
    observe({.lifecycle = WindowLifecycle::minimized});
  } else {
    presenter->replies.tileExits.answerNext(Evidence::parentFullscreenSpaceRetained);
    reportTileExitBegan();
    ASSERT_EQ(closeRequests, std::vector{context.activationID});
  }
  ASSERT_FALSE(presenter->isShown());
  observe(kFullscreen);
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::running);
  EXPECT_TRUE(coordinator->presentationState().is<State::visible>());
  EXPECT_EQ(presenter->shownMode, CompanionPresentationMode::fullscreenTile);
}

INSTANTIATE_TEST_SUITE_P(ByWayThePanelWent, CompanionFullscreenExitPanelGoneTest,
                         ::testing::Values(PanelGone::targetMinimized, PanelGone::closedInRetainedSpace),
                         [](const ::testing::TestParamInfo<PanelGone>& gone) {
                           return gone.param == PanelGone::targetMinimized ? "targetMinimized" : "closedInRetainedSpace";
                         });

TEST_F(CompanionFullscreenExitTest, AClosingTargetWithoutACloseHandlerIsRecordedAndTheHandOverStillEnds) {
  coordinator->setCloseRequestHandler(nullptr);
  presenter->replies.tileExits.answerNext(Evidence::parentFullscreenSpaceRetained);
  reportTileExitBegan();
  observe(kFullscreen);
  EXPECT_EQ(coordinator->lastInteractionFailure(), CompanionInteractionFailure::closeRequestHandlerMissing());
  EXPECT_EQ(resolution(), Resolution{Resolution::inactive{}});
}

TEST_F(CompanionFullscreenExitTest, SourcesDisagreeingOnFullScreenAfterTheExitEndTheCoordinator) {
  reportTileExitBegan();
  ASSERT_TRUE(std::holds_alternative<Resolution::resolved>(resolution().value));
  observe(kWindowed);
  target.accessibility->send(WindowObservationEvent::observed{
      testing::batchOf({testing::observationOf(kTarget, WindowObservedFact::fullscreen{WindowFullscreen::fullscreen},
                                               target.nextEvidence(WindowEvidenceSource::accessibility))})});
  poll();
  EXPECT_EQ(
      coordinator->presentationState(),
      State{State::failed{Failure::snapshotPolicy(CompanionSnapshotPresentationFailure::fullscreenConflict{kTarget})}});
}

TEST_F(CompanionFullscreenExitTest, FailuresOfTheTileEndTheCoordinator) {
  const CompanionPresentationFailure refused =
      CompanionPresentationFailure::contentWidthPanelMissing{CompanionPresentationMode::fullscreenTile};
  presenter->replies.tileExits.answerNext(std::unexpected(refused));
  observe(kWindowed);
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::failed);
  EXPECT_EQ(coordinator->presentationState(), State{State::failed{Failure::presentation(refused)}});
  EXPECT_FALSE(coordinator->hasTask(Task::fullscreenExitResolution));
}

TEST_F(CompanionFullscreenExitTest, AnExitThatNeverEndsIsGivenUpAtItsDeadlineAndEndsTheCoordinator) {
  auto& exit = presenter->replies.tileExits.holdNext();
  observe(kWindowed);
  advance(CompanionCollaboratorDeadlines::kFullscreenTile);
  EXPECT_TRUE(exit.wasCancelled());
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::failed);
  EXPECT_EQ(coordinator->presentationState().is<State::failed>(), true);
  EXPECT_FALSE(coordinator->hasTask(Task::fullscreenExitResolution));
}

TEST_F(CompanionFullscreenExitTest, ARefusedExitRequestEndsTheCoordinatorWithoutBeginningTheHandOver) {
  const CompanionPresentationFailure refused =
      CompanionPresentationFailure::contentWidthPanelMissing{CompanionPresentationMode::fullscreenTile};
  presenter->replies.tileExitRequests.answerNext(std::unexpected(refused));
  observe(kWindowed);
  EXPECT_EQ(coordinator->presentationState(), State{State::failed{Failure::presentation(refused)}});
  EXPECT_EQ(presenter->replies.tileExits.calls(), 0);
}

}  // namespace
}  // namespace wayfern::companion_fullscreen_exit_scenario_tests
