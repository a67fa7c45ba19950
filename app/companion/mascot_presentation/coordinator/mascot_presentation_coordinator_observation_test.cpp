// Snapshot by snapshot: what each snapshot of the observed window does to the overlay, the loss of the
// window, and callbacks of observations that resolution has already left.
#include <gtest/gtest.h>

#include "app/companion/mascot_presentation/coordinator/testing/coordinator_test_fixture.hpp"

namespace wayfern {
namespace mascot_presentation_coordinator_observation_test {

using Reason = MascotTargetUnavailableReason;
using TransitionError = MascotPresentationTransitionError;
using wayfern::testing::geometryAt;
using wayfern::testing::ObservedWindowFacts;

class MascotCoordinatorObservationTest : public wayfern::testing::CoordinatorTestFixture {};

TEST_F(MascotCoordinatorObservationTest, EverySnapshotThatChangesWhatIsShownIssuesOneDirective) {
  start();
  resolveNewSelection(1);

  struct Step {
    const char* name;
    ObservedWindowFacts facts;
    bool visible;
    std::optional<SurfaceHiddenReason> hidden;
    Phase phase;
  };
  ObservedWindowFacts moved;
  moved.geometry = geometryAt(300, 200);
  ObservedWindowFacts minimized = moved;
  minimized.lifecycle = WindowLifecycle::minimized;
  ObservedWindowFacts transitioning = moved;
  transitioning.spacePhase = DesktopSpacePhase::transitioning;
  ObservedWindowFacts fullscreen;
  fullscreen.geometry = geometryAt(0, 0, 1920, 1080);
  fullscreen.fullscreen = WindowFullscreen::fullscreen;
  ObservedWindowFacts offScreen = moved;
  offScreen.visibility = WindowVisibility::notOrderedOnScreen;
  const Step steps[] = {
      {"first facts", {}, true, std::nullopt, Phase::targeted},
      {"moved", moved, true, std::nullopt, Phase::targeted},
      {"minimized", minimized, false, SurfaceHiddenReason::targetMinimized, Phase::unavailable},
      {"live again", moved, true, std::nullopt, Phase::targeted},
      {"space transition", transitioning, false, SurfaceHiddenReason::spaceTransition, Phase::suspended},
      {"stable again", moved, true, std::nullopt, Phase::targeted},
      {"full screen", fullscreen, false, SurfaceHiddenReason::fullscreenMascotSuppressed, Phase::targeted},
      {"windowed again", moved, true, std::nullopt, Phase::targeted},
      {"not on screen", offScreen, false, SurfaceHiddenReason::targetUnavailable, Phase::unavailable},
  };
  std::optional<GeometryRect> lastShownFrame;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const std::size_t before = applied().size();
    observe(step.facts);
    ASSERT_EQ(applied().size(), before + 1) << "one directive per change";
    EXPECT_EQ(shown(), step.visible);
    EXPECT_EQ(lastHiddenReason(), step.hidden);
    EXPECT_EQ(surface->phase(), step.phase);
    if (step.visible) {
      const GeometryRect frame = applied().back().layout.frame.rawValue;
      if (lastShownFrame && std::string_view(step.name) == "moved") {
        EXPECT_NE(frame, *lastShownFrame);
      }
      lastShownFrame = frame;
    }
  }
  EXPECT_EQ(coordinator->conditionalVisibility(), MascotConditionalVisibility(MascotConditionalVisibility::visible{}));
  EXPECT_FALSE(coordinator->failure().has_value());
}

TEST_F(MascotCoordinatorObservationTest, WhileTheShownSelectionIsEvaluatedAgainItsWindowKeepsBeingFollowed) {
  start();
  const MascotTargetEvaluationContext first = resolveNewSelection(1);
  observe();
  report(Event::evaluating{evaluation(first.selectionID, 2)});
  ObservedWindowFacts moved;
  moved.geometry = geometryAt(300, 100);
  const std::size_t before = applied().size();
  observe(moved);
  ASSERT_EQ(applied().size(), before + 1) << "the continuity target is presented";
  EXPECT_EQ(applied().back().target.evaluation, first) << "still the resolved target's evaluation";
  EXPECT_EQ(applied().back().target.snapshotToken.revision, 2u);
}

TEST_F(MascotCoordinatorObservationTest, ASnapshotWhileTheTargetIsUnavailableIsKeptButNotShown) {
  start();
  const MascotTargetEvaluationContext first = resolveNewSelection(1);
  observe();
  const MascotTargetEvaluationContext again = evaluation(first.selectionID, 2);
  report(Event::evaluating{again});
  report(Event::unavailable{again, Reason::targetNotOrderedOnScreen{kWindow}, {}});
  const std::size_t before = applied().size();
  observe();
  EXPECT_EQ(applied().size(), before);
  EXPECT_EQ(surface->phase(), Phase::unavailable);
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::running);
}

TEST_F(MascotCoordinatorObservationTest, AWindowWithoutRoomAboveShowsTheFigureOnTheScreenEdgeLayer) {
  start();
  resolveNewSelection(1);
  ObservedWindowFacts atTheTop;
  atTheTop.geometry = geometryAt(100, 480, 800, 600);  // its top edge is the display's
  observe(atTheTop);
  ASSERT_TRUE(shown());
  EXPECT_EQ(applied().back().layer, SurfaceLayerIntent::screenEdgeOverlay);
  EXPECT_EQ(applied().back().interaction, SurfaceInteractionIntent::interactiveWithoutApplicationActivation);
}

TEST_F(MascotCoordinatorObservationTest, APresenterThatRefusesToHideLeavesTheSurfaceFailedWithoutADirective) {
  start();
  resolveNewSelection(1);
  observe();
  presenter->failNextDirective(MascotOverlayPresentationFailure::keyWindowViolation{{surface->surfaceID(), 0}, true});
  report(Event::evaluating{evaluation(stamps.selection(2), 2)});
  ASSERT_TRUE(coordinator->failure().has_value());
  EXPECT_TRUE(std::holds_alternative<Failure::overlayPresentation>(coordinator->failure()->value));
  const auto* failed = std::get_if<MascotPresentationState::failed>(&surface->state().value);
  ASSERT_NE(failed, nullptr);
  EXPECT_TRUE(std::holds_alternative<MascotSurfaceIssue::coordination>(failed->issue.value));
  EXPECT_FALSE(surface->directive().has_value());
  EXPECT_FALSE(shown()) << "the overlay was removed";
}

TEST_F(MascotCoordinatorObservationTest, AFullScreenWindowStandsAsideConditionallyAndStaysTheCompanionsTarget) {
  start();
  resolveNewSelection(1);
  ObservedWindowFacts fullscreen;
  fullscreen.geometry = geometryAt(0, 0, 1920, 1080);
  fullscreen.fullscreen = WindowFullscreen::fullscreen;
  observe(fullscreen);
  EXPECT_TRUE(applied().empty()) << "nothing was shown, so nothing is hidden";
  EXPECT_EQ(
      coordinator->conditionalVisibility(),
      MascotConditionalVisibility(MascotConditionalVisibility::hidden{MascotConditionalHiddenReason::fullscreen}));
  EXPECT_EQ(surface->phase(), Phase::targeted);
  const auto source = coordinator->makeCompanionActivationSource();
  ASSERT_TRUE(source.has_value());
  EXPECT_EQ(source->snapshot.revision, 1u);
}

TEST_F(MascotCoordinatorObservationTest, AClosedWindowOrAnEndedProcessHidesTheOverlayAndEndsItsObservation) {
  struct Case {
    const char* name;
    void (*lose)(const wayfern::testing::ObservedWindow&);
    Reason reason;
  };
  const Case cases[] = {
      {"closed", [](const wayfern::testing::ObservedWindow& window) { window.close(); }, Reason::targetClosed{kWindow}},
      {"process terminated", [](const wayfern::testing::ObservedWindow& window) { window.terminateProcess(); },
       Reason::targetProcessTerminated{kWindow.processID}},
  };
  std::uint64_t sequence = 1;
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resolveNewSelection(sequence++);
    observe();
    ASSERT_TRUE(shown());
    c.lose(observations->latest());
    io.poll();
    EXPECT_EQ(lastHiddenReason(), SurfaceHiddenReason::targetUnavailable);
    const auto* unavailable = std::get_if<MascotPresentationState::unavailable>(&surface->state().value);
    ASSERT_NE(unavailable, nullptr);
    EXPECT_EQ(unavailable->reason,
              MascotPresentationUnavailableReason(MascotPresentationUnavailableReason::target{c.reason}));
    EXPECT_FALSE(unavailable->evidence.empty()) << "the lifecycle's evidence";
    EXPECT_EQ(coordinator->lifecycle(), Lifecycle::running);
    EXPECT_FALSE(coordinator->lastRecoveryIssue().has_value()) << "a closed window is no failure";
    EXPECT_EQ(observations->latest().controller->state(), WindowObservationController::State::finished);
  }
}

TEST_F(MascotCoordinatorObservationTest, AClosedTargetResolvedAgainIsNotObservedASecondTime) {
  start();
  const MascotTargetEvaluationContext first = resolveNewSelection(1);
  observe();
  observations->latest().close();
  io.poll();
  const WindowObservationID firstObservation = observations->latest().controller->observationID();

  const MascotTargetEvaluationContext again = evaluation(first.selectionID, 2);
  report(Event::evaluating{again});
  report(Event::resolved{resolvedTarget(again)});
  EXPECT_EQ(observations->windows().size(), 1u);
  const TransitionError refused =
      TransitionError::observationRestartRejected{first.selectionID, again, kWindow, kWindow, firstObservation};
  EXPECT_EQ(coordinator->lastTransitionError(), refused);
  EXPECT_EQ(coordinator->lastRecoveryIssue(), Issue(Issue::observationRestart{refused}));
}

TEST_F(MascotCoordinatorObservationTest, ASnapshotOfASelectionResolutionHasAlreadyLeftIsStaleAndChangesNothing) {
  start();
  const MascotTargetEvaluationContext first = resolveNewSelection(1);
  observe();
  const std::size_t directives = applied().size();
  // The window's next snapshot reaches the coordinator after the controller moved to a new selection,
  // but before the coordinator handled that state.
  const MascotTargetEvaluationContext next = evaluation(stamps.selection(2), 2);
  observations->latest().sendFacts({});
  resolvers.back()->send(Event::evaluating{next});
  io.poll();

  ASSERT_TRUE(coordinator->lastTransitionError().has_value());
  const auto* stale =
      std::get_if<TransitionError::staleObservationCallback>(&coordinator->lastTransitionError()->value);
  ASSERT_NE(stale, nullptr);
  EXPECT_EQ(stale->kind, MascotObservationCallbackKind::event);
  EXPECT_EQ(stale->activeResolutionPhase, MascotTargetResolutionPhase::evaluating);
  EXPECT_EQ(stale->activeSelectionID, next.selectionID);
  EXPECT_EQ(stale->actualSelectionID, first.selectionID);
  EXPECT_EQ(applied().size(), directives + 1) << "only the new selection's hide";
  EXPECT_EQ(lastHiddenReason(), SurfaceHiddenReason::targetChanged);
  EXPECT_FALSE(coordinator->failure().has_value());
}

TEST_F(MascotCoordinatorObservationTest, ATornDownObservationNeverActsAgain) {
  start();
  resolveNewSelection(1);
  observe();
  resolveNewSelection(2, kOtherWindow);
  ASSERT_EQ(observations->windows().size(), 2u);
  observe();
  ASSERT_TRUE(shown());
  const std::size_t directives = applied().size();
  const auto error = coordinator->lastTransitionError();

  const wayfern::testing::ObservedWindow& first = observations->windows().front();
  EXPECT_EQ(first.controller->state(), WindowObservationController::State::finished);
  first.sendFacts({});
  first.close();
  io.poll();
  EXPECT_EQ(applied().size(), directives);
  EXPECT_EQ(applied().back().target.snapshotToken.identity, kOtherWindow);
  EXPECT_EQ(coordinator->lastTransitionError(), error);
  EXPECT_EQ(surface->phase(), Phase::targeted);
}

TEST_F(MascotCoordinatorObservationTest, AnObservationThatCannotStartFailsTheSelectionAndIsFinished) {
  start();
  observations->failNextWindowServerStart(
      WindowObservationSourceError::invalidPayload{WindowEvidenceSource::windowServer});
  const MascotTargetEvaluationContext evaluated = resolveNewSelection(1);
  const auto* failed = std::get_if<MascotPresentationState::failed>(&surface->state().value);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->evaluation, evaluated);
  EXPECT_TRUE(std::holds_alternative<MascotSurfaceIssue::observation>(failed->issue.value));
  EXPECT_TRUE(std::holds_alternative<Issue::selection>(coordinator->lastRecoveryIssue()->value));
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::running);

  // A newer evaluation of the failed selection brings it back and opens a new observation.
  const MascotTargetEvaluationContext newer = evaluation(evaluated.selectionID, 2);
  report(Event::evaluating{newer});
  EXPECT_EQ(surface->phase(), Phase::resolving);
  EXPECT_EQ(surface->evaluation(), newer);
  report(Event::resolved{resolvedTarget(newer)});
  EXPECT_EQ(observations->windows().size(), 2u);
  observe();
  EXPECT_TRUE(shown());
}

TEST_F(MascotCoordinatorObservationTest,
       APresenterThatRefusesADirectiveIsACoordinatorFailureAndItsRemovalFailureTravelsAlong) {
  start();
  resolveNewSelection(1);
  const MascotOverlayPresentationFailure refused =
      MascotOverlayPresentationFailure::keyWindowViolation{{surface->surfaceID(), 0}, true};
  const MascotOverlayPresentationFailure stuck =
      MascotOverlayPresentationFailure::visibilityPostconditionMismatch{{surface->surfaceID(), 0}, false, true};
  presenter->failNextDirective(refused);
  presenter->failNextRemoval(stuck);
  observe();
  const Failure primary = Failure::overlayPresentation{refused};
  EXPECT_EQ(coordinator->failure(), Failure::overlayDiscardFailed(primary, stuck));
  EXPECT_EQ(coordinator->lastRecoveryIssue(), Issue(Issue::coordination{*coordinator->failure()}));
  EXPECT_EQ(coordinator->conditionalVisibility(), MascotConditionalVisibility(MascotConditionalVisibility::visible{}));
  EXPECT_FALSE(surface->directive().has_value());
}

}  // namespace mascot_presentation_coordinator_observation_test
}  // namespace wayfern
