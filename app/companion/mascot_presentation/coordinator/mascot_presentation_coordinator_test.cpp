// The coordinator's start and stop and its handling of each resolution state, with real resolution
// controllers over scripted resolvers and real observation controllers over scripted sources.
#include "app/companion/mascot_presentation/coordinator/mascot_presentation_coordinator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/companion/mascot_presentation/coordinator/testing/coordinator_test_fixture.hpp"

namespace wayfern {
namespace mascot_presentation_coordinator_test {

using namespace std::chrono_literals;
using StartFailure = MascotPresentationCoordinatorStartFailure;
using Reason = MascotTargetUnavailableReason;

class MascotPresentationCoordinatorTest : public wayfern::testing::CoordinatorTestFixture {
 protected:
  // A target shown from its first snapshot with facts.
  MascotTargetEvaluationContext showTarget(std::uint64_t sequence = 1) {
    const MascotTargetEvaluationContext evaluated = resolveNewSelection(sequence);
    observe();
    EXPECT_TRUE(shown());
    return evaluated;
  }
};

TEST_F(MascotPresentationCoordinatorTest, StartsOnceAndStaysFinishedAfterStop) {
  start();
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::running);
  EXPECT_EQ(coordinator->recoveryState(), RecoveryState::monitoring);
  ASSERT_EQ(coordinator->start(), std::unexpected(StartFailure(StartFailure::alreadyStarted{Lifecycle::running})));
  EXPECT_EQ(resolvers.back()->startCalls(), 1) << "the running resolution was left alone";

  coordinator->stop();
  io.poll();
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::finished);
  EXPECT_EQ(coordinator->recoveryState(), RecoveryState::inactive);
  EXPECT_EQ(controllers.back()->lifecycle(), MascotTargetResolutionControllerLifecycle::finished);
  EXPECT_EQ(coordinator->start(), std::unexpected(StartFailure(StartFailure::alreadyStarted{Lifecycle::finished})));
}

TEST_F(MascotPresentationCoordinatorTest, StopBeforeStartLeavesEverythingEndedAndNothingRunning) {
  build();
  coordinator->stop();
  io.poll();
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::finished);
  EXPECT_EQ(surface->phase(), Phase::inactive);
  EXPECT_EQ(resolvers.back()->startCalls(), 0);
  EXPECT_EQ(clock.pendingSleeperCount(), 0u) << "no recovery monitoring";
}

TEST_F(MascotPresentationCoordinatorTest, AControllerThatRefusesToStartIsAStartFailureAndARecoveryIssue) {
  build();
  ASSERT_TRUE(controllers.back()->start().has_value());  // someone else took its stream
  const auto started = coordinator->start();
  const auto refusal = MascotTargetResolutionControllerStartFailure::alreadyStarted{
      MascotTargetResolutionControllerLifecycle::running, MascotTargetResolutionStateStreamLifecycle::streaming};
  EXPECT_EQ(started, std::unexpected(StartFailure(StartFailure::targetResolution{refusal})));
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::idle);
  EXPECT_EQ(coordinator->lastRecoveryIssue(), Issue(Issue::start{refusal}));
  EXPECT_EQ(coordinator->recoveryState(), RecoveryState::scheduled);
}

TEST_F(MascotPresentationCoordinatorTest, AFirstSnapshotWithEveryFactKnownShowsTheOverlayOnTheWindowsTopEdge) {
  start();
  resolveNewSelection(1);
  EXPECT_EQ(surface->phase(), Phase::resolving);
  EXPECT_EQ(observations->windows().size(), 1u);
  EXPECT_TRUE(applied().empty()) << "the initial snapshot (revision 0) waits for facts";

  observe();
  ASSERT_EQ(applied().size(), 1u);
  const MascotOverlayDirective shownDirective = applied().front();
  EXPECT_TRUE(shownDirective.visibility.isVisible());
  EXPECT_EQ(shownDirective.layer, SurfaceLayerIntent::floatingOverlay);
  EXPECT_EQ(shownDirective.interaction, SurfaceInteractionIntent::interactiveWithoutApplicationActivation);
  // The window's top edge is at y = 700 (100 + 600); the seated figure overlaps it.
  const GeometryRect& frame = shownDirective.layout.frame.rawValue;
  EXPECT_LT(frame.minY(), 700);
  EXPECT_GT(frame.maxY(), 700);
  EXPECT_LE(frame.maxX(), 900);
  EXPECT_EQ(surface->phase(), Phase::targeted);
  EXPECT_EQ(coordinator->conditionalVisibility(), MascotConditionalVisibility(MascotConditionalVisibility::visible{}));
  const auto source = coordinator->makeCompanionActivationSource();
  ASSERT_TRUE(source.has_value());
  EXPECT_EQ(source->target.snapshotToken.identity, kWindow);
}

TEST_F(MascotPresentationCoordinatorTest, EvaluatingTheShownSelectionAgainKeepsTheOverlayAndANewSelectionHidesItFirst) {
  start();
  const MascotTargetEvaluationContext first = showTarget();
  const MascotTargetEvaluationContext again = evaluation(first.selectionID, 2);
  report(Event::evaluating{again});
  EXPECT_EQ(applied().size(), 1u) << "no directive for the same selection";
  EXPECT_TRUE(shown());

  report(Event::resolved{resolvedTarget(again)});
  const MascotTargetEvaluationContext next = evaluation(stamps.selection(2), 3);
  report(Event::evaluating{next});
  EXPECT_EQ(lastHiddenReason(), SurfaceHiddenReason::targetChanged);
  EXPECT_FALSE(shown());
  EXPECT_EQ(surface->phase(), Phase::resolving);
  EXPECT_EQ(surface->evaluation(), next);
  EXPECT_EQ(observations->windows().front().controller->state(), WindowObservationController::State::finished)
      << "the old observation was torn down";
}

TEST_F(MascotPresentationCoordinatorTest,
       ResolvedAgainForTheObservedWindowPresentsTheLatestSnapshotWithoutANewObservation) {
  start();
  const MascotTargetEvaluationContext first = showTarget();
  const MascotTargetEvaluationContext again = evaluation(first.selectionID, 2);
  report(Event::evaluating{again});
  report(Event::resolved{resolvedTarget(again)});
  EXPECT_EQ(observations->windows().size(), 1u);
  ASSERT_EQ(applied().size(), 2u);
  EXPECT_EQ(applied().back().target.evaluation, again) << "the newer evaluation is shown on the same snapshot";
  EXPECT_TRUE(applied().back().visibility.isVisible());
}

TEST_F(MascotPresentationCoordinatorTest, ResolvedForTheObservedSelectionWithAnotherWindowIsACoordinatorFailure) {
  start();
  const MascotTargetEvaluationContext first = showTarget();
  const MascotTargetEvaluationContext again = evaluation(first.selectionID, 2);
  report(Event::evaluating{again});
  report(Event::resolved{resolvedTarget(again, kOtherWindow)});
  EXPECT_EQ(coordinator->failure(), Failure(Failure::observationIdentityMismatch{kWindow, kOtherWindow}));
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::finished);
  EXPECT_FALSE(shown()) << "the overlay was removed";
  EXPECT_EQ(coordinator->lastRecoveryIssue(), Issue(Issue::coordination{*coordinator->failure()}));
  EXPECT_EQ(surface->phase(), Phase::failed);
}

TEST_F(MascotPresentationCoordinatorTest, AnUnavailableTargetHidesWithTheReasonItsCauseNames) {
  struct Case {
    const char* name;
    Reason reason;
    SurfaceHiddenReason hidden;
  };
  const Case cases[] = {
      {"minimized", Reason::targetMinimized{kWindow}, SurfaceHiddenReason::targetMinimized},
      {"no eligible window", Reason::frontmostApplicationHasNoEligibleWindow{kWindow.processID, {}},
       SurfaceHiddenReason::targetNotEligible},
      {"excluded application", Reason::frontmostApplicationExcluded{kWindow.processID},
       SurfaceHiddenReason::targetNotEligible},
      {"closed", Reason::targetClosed{kWindow}, SurfaceHiddenReason::targetUnavailable},
      {"no frontmost application", Reason::noFrontmostApplication{}, SurfaceHiddenReason::targetUnavailable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh coordinator, surface and presenter for each case.
    TearDown();
    surface = std::make_shared<MascotSurfaceModel>(SurfaceID::random());
    presenter = std::make_shared<wayfern::testing::RecordingMascotOverlayPresenter>(surface->surfaceID());
    start();
    const MascotTargetEvaluationContext shownEvaluation = showTarget();
    const MascotTargetEvaluationContext again =
        evaluation(shownEvaluation.selectionID, shownEvaluation.id.sequence + 1);
    report(Event::evaluating{again});
    report(Event::unavailable{again, c.reason, {}});
    EXPECT_EQ(lastHiddenReason(), c.hidden);
    EXPECT_EQ(surface->phase(), Phase::unavailable);
    EXPECT_TRUE(surface->snapshot().has_value()) << "the observed selection keeps its snapshot";
    EXPECT_EQ(coordinator->conditionalVisibility(),
              MascotConditionalVisibility(MascotConditionalVisibility::visible{}));
  }
}

TEST_F(MascotPresentationCoordinatorTest, AnUnavailableOtherSelectionTearsTheObservationDownAndKeepsNoSnapshot) {
  start();
  showTarget();
  const MascotTargetEvaluationContext other = evaluation(stamps.selection(2), 2);
  report(Event::evaluating{other});
  report(Event::unavailable{other, Reason::noFrontmostApplication{}, {}});
  EXPECT_EQ(surface->phase(), Phase::unavailable);
  EXPECT_FALSE(surface->snapshot().has_value());
  EXPECT_EQ(observations->latest().controller->state(), WindowObservationController::State::finished);
}

TEST_F(MascotPresentationCoordinatorTest, ARecoverableResolverFailureIsAnUnavailableTargetWithoutEvidence) {
  start();
  const MascotTargetEvaluationContext shownEvaluation = showTarget();
  const MascotTargetEvaluationContext again = evaluation(shownEvaluation.selectionID, 2);
  report(Event::evaluating{again});
  const MascotTargetResolutionFailure failure = MascotTargetResolutionFailure::alreadyStarted{};
  report(Event::evaluationFailed{again, failure, MascotTargetEvaluationFailureDisposition::recoverable});
  EXPECT_EQ(lastHiddenReason(), SurfaceHiddenReason::targetUnavailable);
  const auto* unavailable = std::get_if<MascotPresentationState::unavailable>(&surface->state().value);
  ASSERT_NE(unavailable, nullptr);
  EXPECT_EQ(unavailable->reason, MascotPresentationUnavailableReason(MascotPresentationUnavailableReason::target{
                                     Reason::targetEvaluationFailed{failure}}));
  EXPECT_TRUE(unavailable->evidence.empty());
  EXPECT_EQ(coordinator->lastRecoveryIssue(), Issue(Issue::unavailable{Reason::targetEvaluationFailed{failure}}))
      << "recovery can help with a failed evaluation";
}

TEST_F(MascotPresentationCoordinatorTest,
       ATerminalEvaluationFailureFailsTheSelectionAndTheStreamEndHandsOverToRecovery) {
  start();
  const MascotTargetEvaluationContext shownEvaluation = showTarget();
  const MascotTargetResolutionFailure failure = MascotTargetResolutionFailure::alreadyStarted{};
  report(Event::evaluationFailed{shownEvaluation, failure, MascotTargetEvaluationFailureDisposition::terminal});
  EXPECT_EQ(lastHiddenReason(), SurfaceHiddenReason::targetUnavailable);
  EXPECT_EQ(surface->phase(), Phase::failed) << "an ended resolution leaves the surface to recovery";
  const MascotTargetResolutionControllerIssue issue = MascotTargetResolutionControllerIssue::resolver{failure};
  EXPECT_EQ(coordinator->lastRecoveryIssue(), Issue(Issue::resolution{issue}));
  EXPECT_FALSE(coordinator->failure().has_value()) << "an ended resolution is no coordinator failure";
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::finished);
  EXPECT_EQ(coordinator->recoveryState(), RecoveryState::scheduled);
}

TEST_F(MascotPresentationCoordinatorTest, AConflictHidesWithEvidenceConflict) {
  start();
  const MascotTargetEvaluationContext shownEvaluation = showTarget();
  const MascotTargetEvaluationContext again = evaluation(shownEvaluation.selectionID, 2);
  report(Event::evaluating{again});
  const MascotTargetConflict conflict = MascotTargetConflict::focusedProcessDoesNotMatchFrontmost{
      kWindow.processID,
      wayfern::testing::evidenceOf(WindowEvidenceSource::workspace),
      {kOtherWindow, wayfern::testing::evidenceOf(WindowEvidenceSource::accessibility)}};
  report(Event::conflicted{again, conflict});
  EXPECT_EQ(lastHiddenReason(), SurfaceHiddenReason::targetEvidenceConflict);
  EXPECT_EQ(surface->phase(), Phase::conflicted);
}

TEST_F(MascotPresentationCoordinatorTest, AResolverThatFailsBeforeSelectingFailsTheSurfaceAndEndsTheResolution) {
  build();
  resolvers.back()->failStart(MascotTargetResolutionFailure::alreadyStarted{});
  ASSERT_TRUE(coordinator->start().has_value());
  io.poll();
  EXPECT_TRUE(applied().empty()) << "nothing was shown before a selection";
  EXPECT_EQ(coordinator->lastRecoveryIssue(), Issue(Issue::resolution{MascotTargetResolutionControllerIssue::resolver{
                                                  MascotTargetResolutionFailure::alreadyStarted{}}}));
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::finished);
}

TEST_F(MascotPresentationCoordinatorTest, AFinishedResolutionHidesTheOverlayAndHandsOverWithoutAnIssueOfItsOwn) {
  start();
  showTarget();
  // A stopped controller publishes `finished` as its last state.
  controllers.back()->stop();
  io.poll();
  EXPECT_EQ(lastHiddenReason(), SurfaceHiddenReason::coordinatorStopped);
  EXPECT_EQ(coordinator->lastRecoveryIssue(), Issue(Issue::resolutionFinished{}));
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::finished);
  EXPECT_EQ(surface->phase(), Phase::inactive);
}

TEST_F(MascotPresentationCoordinatorTest, ObserversHearOfModesOnlyWhenTheyChange) {
  build();
  std::vector<Coordinator::Field> told;
  const auto token = coordinator->addChangeObserver([&](Coordinator::Field field) { told.push_back(field); });
  ASSERT_TRUE(coordinator->start().has_value());
  io.poll();
  resolveNewSelection(1);
  wayfern::testing::ObservedWindowFacts fullscreen;
  fullscreen.geometry = wayfern::testing::geometryAt(0, 0, 1920, 1080);
  fullscreen.fullscreen = WindowFullscreen::fullscreen;
  observe(fullscreen);
  fullscreen.geometry = wayfern::testing::geometryAt(0, 0, 1920, 1079);
  observe(fullscreen);  // still standing aside: the same value again
  const auto count = [&](Coordinator::Field field) { return std::count(told.begin(), told.end(), field); };
  EXPECT_EQ(count(Coordinator::Field::lifecycle), 1) << "idle to running";
  EXPECT_EQ(count(Coordinator::Field::recoveryState), 1) << "inactive to monitoring";
  EXPECT_EQ(count(Coordinator::Field::conditionalVisibility), 1) << "visible to hidden, once";
  EXPECT_EQ(count(Coordinator::Field::targetResolution), 0);
  coordinator->removeChangeObserver(token);
}

TEST_F(MascotPresentationCoordinatorTest, ACoordinatorLetGoIsNotKeptAliveByItsTasks) {
  start();
  showTarget();
  const std::weak_ptr<Coordinator> watched = coordinator;
  coordinator.reset();
  io.poll();
  EXPECT_TRUE(watched.expired());
  const std::size_t directives = applied().size();
  observe();
  advance(3s);
  EXPECT_EQ(applied().size(), directives);
}

TEST_F(MascotPresentationCoordinatorTest, AStateThatArrivesAfterStopIsNotHandled) {
  start();
  const MascotTargetEvaluationContext evaluated = evaluation(stamps.selection(1), 1);
  resolvers.back()->send(Event::evaluating{evaluated});
  coordinator->stop();
  io.poll();
  EXPECT_EQ(surface->phase(), Phase::inactive);
  EXPECT_TRUE(observations->windows().empty());
}

}  // namespace mascot_presentation_coordinator_test
}  // namespace wayfern
