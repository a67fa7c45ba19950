#include "app/companion/mascot_presentation/mascot_surface_model.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "app/companion/mascot_presentation/testing/mascot_surface_test_values.hpp"

namespace wayfern {
namespace mascot_surface_model_test {

using SurfaceError = MascotSurfaceTransitionError;
using Phase = MascotPresentationPhase;
using Event = MascotTargetTransitionEvent;

using namespace wayfern::testing;
const foundation::Uuid& kSelectionScope = kMascotSelectionScope;
const foundation::Uuid& kEvaluationScope = kMascotEvaluationScope;
const WindowIdentity& kWindow = kMascotWindow;
const WindowEvidence& kEvidence = kMascotEvidence;
const AppKitGlobalRect& kFrame = kMascotPanelFrame;
constexpr auto selection = mascotSelection;
constexpr auto evaluationOf = mascotEvaluationOf;
constexpr auto targetOf = mascotTargetOf;
using Targeted = TargetedMascotSurface;

WindowSnapshot snapshotOf(WindowObservationID observation, std::uint64_t revision, WindowIdentity identity = kWindow) {
  return mascotSnapshotOf(observation, revision, identity);
}

const MascotSurfaceIssue kIssue =
    MascotSurfaceIssue::coordination{MascotPresentationCoordinatorFailure::overlayOcclusionClockFailure{}};

template <class T>
SurfaceError refusalOf(const std::expected<T, SurfaceError>& result) {
  EXPECT_FALSE(result.has_value());
  return result.has_value() ? SurfaceError(SurfaceError::beforeSelectionFailureNotExpected{}) : result.error();
}

TEST(MascotSurfaceModel, StartsInactiveWithNothingShown) {
  const MascotSurfaceModel model{SurfaceID{foundation::Uuid::random()}};
  EXPECT_EQ(model.phase(), Phase::inactive);
  EXPECT_FALSE(model.directive().has_value());
  EXPECT_FALSE(model.snapshot().has_value());
  EXPECT_FALSE(model.selectionID().has_value());
}

TEST(MascotSurfaceModel, RefusesASelectionTwiceAndKeepsTheFirst) {
  MascotSurfaceModel model{SurfaceID{foundation::Uuid::random()}};
  const MascotTargetEvaluationContext first = evaluationOf(selection(1), 1);
  ASSERT_TRUE(model.beginSelection(first).has_value());
  EXPECT_EQ(refusalOf(model.beginSelection(first)),
            SurfaceError(SurfaceError::selectionOrder{
                MascotSelectionOrderViolation::sequenceNotIncreasing{kSelectionScope, 1, 1}}));
  EXPECT_EQ(model.evaluation(), first);
  EXPECT_TRUE(model.beginSelection(evaluationOf(selection(2), 2)).has_value());
}

TEST(MascotSurfaceModel, AcceptsATargetOnlyWhenTheEvaluationOrTheSnapshotMovesForward) {
  Targeted t;
  EXPECT_EQ(refusalOf(t.model.presentTarget(t.target, t.snapshot)),
            SurfaceError(SurfaceError::targetProgressNotIncreasing{t.selectionID, t.observation, 3, 1}));

  const MascotTargetEvaluationContext newer = evaluationOf(t.selectionID, 2);
  EXPECT_TRUE(t.model.presentTarget(targetOf(newer, t.snapshot), t.snapshot).has_value()) << "newer evaluation";
  const WindowSnapshot later = snapshotOf(t.observation, 4);
  EXPECT_TRUE(t.model.presentTarget(targetOf(newer, later), later).has_value()) << "newer snapshot";
  EXPECT_EQ(t.model.snapshot(), later);

  struct Case {
    const char* name;
    MascotPresentationTarget target;
    WindowSnapshot snapshot;
    SurfaceError refusal;
  };
  const WindowSnapshot otherWindow = snapshotOf(t.observation, 5, {43, 900});
  const WindowObservationID otherObservation = WindowObservationID::random();
  const WindowSnapshot restarted = snapshotOf(otherObservation, 5);
  const WindowSnapshot older = snapshotOf(t.observation, 2);
  const MascotTargetEvaluationContext newest = evaluationOf(t.selectionID, 3);
  MascotTargetEvaluationContext sameSequenceOtherIdentifier = newer;
  sameSequenceOtherIdentifier.id.rawValue = foundation::Uuid::random();
  MascotTargetEvaluationContext reusedIdentifier = newer;
  reusedIdentifier.id.sequence = 9;
  MascotTargetEvaluationContext otherScope = newest;
  otherScope.id.scopeID = foundation::Uuid::random();
  const MascotTargetEvaluationContext otherSelection = evaluationOf(selection(7), 4);
  const Case cases[] = {
      {"another window", targetOf(newest, otherWindow), otherWindow,
       SurfaceError::targetIdentityChanged{t.selectionID, kWindow, {43, 900}}},
      {"another observation", targetOf(newest, restarted), restarted,
       SurfaceError::observationScopeChanged{t.selectionID, kWindow, t.observation, otherObservation}},
      {"an older snapshot", targetOf(newest, older), older,
       SurfaceError::snapshotRevisionDecreased{t.selectionID, kWindow, 4, 2}},
      {"a snapshot that is not the target's", targetOf(newest, later), snapshotOf(t.observation, 6),
       SurfaceError::snapshotToken{
           SurfaceAttachmentError::snapshotRevisionMismatch{AttachedSurfaceKind::mascot, kWindow, 4, 6}}},
      {"an older evaluation", targetOf(t.evaluation, later), later,
       SurfaceError::evaluationSequenceDecreased{t.selectionID, 2, 1}},
      {"another identifier at the same sequence", targetOf(sameSequenceOtherIdentifier, later), later,
       SurfaceError::evaluationIdentifierChangedWithoutSequence{t.selectionID, 2, newer.id.rawValue,
                                                                sameSequenceOtherIdentifier.id.rawValue}},
      {"the same identifier at a higher sequence", targetOf(reusedIdentifier, later), later,
       SurfaceError::evaluationIdentifierReused{t.selectionID, newer.id.rawValue, 2, 9}},
      {"another evaluation scope", targetOf(otherScope, later), later,
       SurfaceError::evaluationScopeChanged{t.selectionID, kEvaluationScope, otherScope.id.scopeID}},
      {"another selection", targetOf(otherSelection, later), later,
       SurfaceError::selectionMismatch{Event::targetUpdate, t.selectionID, otherSelection.selectionID}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusalOf(t.model.presentTarget(c.target, c.snapshot)), c.refusal) << c.name;
    EXPECT_EQ(t.model.snapshot(), later) << c.name << " changed nothing";
  }
}

TEST(MascotSurfaceModel, ASuspensionKeepsTheLastTargetAndLetsANewerSnapshotPresentAgain) {
  Targeted t;
  const WindowSnapshot moving = snapshotOf(t.observation, 4);
  ASSERT_TRUE(t.model.makeVisibleDirective(kFrame, SurfaceLayerIntent::floatingOverlay,
                                           SurfaceInteractionIntent::interactiveWithoutApplicationActivation));
  ASSERT_TRUE(t.model.suspendPresentation(t.evaluation, moving, {kEvidence}).has_value());
  const auto& suspended = std::get<MascotPresentationState::suspended>(t.model.state().value).presentation;
  ASSERT_TRUE(suspended.lastTarget.has_value());
  EXPECT_EQ(suspended.lastTarget->snapshotToken, t.target.snapshotToken);
  EXPECT_EQ(suspended.snapshotToken, WindowSnapshotToken::of(moving));
  EXPECT_FALSE(t.model.directive().has_value());

  const WindowSnapshot older = snapshotOf(t.observation, 3);
  EXPECT_EQ(refusalOf(t.model.presentTarget(t.target, older)),
            SurfaceError(SurfaceError::snapshotRevisionDecreased{t.selectionID, kWindow, 4, 3}));
  const WindowSnapshot settled = snapshotOf(t.observation, 5);
  EXPECT_TRUE(t.model.presentTarget(targetOf(t.evaluation, settled), settled).has_value());
  EXPECT_EQ(t.model.phase(), Phase::targeted);
}

TEST(MascotSurfaceModel, GoingUnavailableDropsTheDirectiveButStillKnowsTheLastTargetsSnapshot) {
  Targeted t;
  ASSERT_TRUE(t.model.makeVisibleDirective(kFrame, SurfaceLayerIntent::floatingOverlay,
                                           SurfaceInteractionIntent::interactiveWithoutApplicationActivation));
  const MascotTargetEvaluationContext newer = evaluationOf(t.selectionID, 2);
  ASSERT_TRUE(t.model
                  .markUnavailable(newer,
                                   MascotPresentationUnavailableReason::target{
                                       MascotTargetUnavailableReason::targetMinimized{kWindow}},
                                   {kEvidence}, std::nullopt)
                  .has_value());
  EXPECT_EQ(t.model.phase(), Phase::unavailable);
  EXPECT_FALSE(t.model.directive().has_value());
  EXPECT_FALSE(t.model.snapshot().has_value());
  const WindowSnapshot older = snapshotOf(t.observation, 2);
  EXPECT_EQ(refusalOf(t.model.markConflicted(newer,
                                             MascotTargetConflict::focusedProcessDoesNotMatchFrontmost{
                                                 900, kEvidence, {{7, 901}, kEvidence}},
                                             older)),
            SurfaceError(SurfaceError::snapshotRevisionDecreased{t.selectionID, kWindow, 3, 2}));
  EXPECT_TRUE(t.model
                  .markConflicted(newer,
                                  MascotTargetConflict::focusedProcessDoesNotMatchFrontmost{
                                      900, kEvidence, {{7, 901}, kEvidence}},
                                  snapshotOf(t.observation, 4))
                  .has_value());
  EXPECT_EQ(t.model.phase(), Phase::conflicted);
}

TEST(MascotSurfaceModel, RefusesFailuresOutsideTheirStates) {
  MascotSurfaceModel model{SurfaceID{foundation::Uuid::random()}};
  const MascotTargetEvaluationContext evaluation = evaluationOf(selection(1), 1);
  EXPECT_EQ(refusalOf(model.failEvaluation(evaluation, kIssue)),
            SurfaceError(SurfaceError::eventNotExpected{Event::failure, evaluation.selectionID, Phase::inactive}));
  ASSERT_TRUE(model.beginSelection(evaluation).has_value());
  EXPECT_EQ(refusalOf(model.failBeforeSelection(kIssue)),
            SurfaceError(SurfaceError::beforeSelectionFailureNotExpected{Phase::resolving}));

  ASSERT_TRUE(model.failEvaluation(evaluation, kIssue).has_value());
  EXPECT_EQ(refusalOf(model.acceptRecoveryEvaluation(evaluation)),
            SurfaceError(SurfaceError::recoveryEvaluationNotAdvanced{evaluation}));
  const MascotTargetEvaluationContext other = evaluationOf(selection(2), 2);
  EXPECT_EQ(refusalOf(model.acceptRecoveryEvaluation(other)),
            SurfaceError(SurfaceError::eventNotExpected{Event::targetUpdate, other.selectionID, Phase::failed}));
  MascotTargetEvaluationContext retried = evaluationOf(evaluation.selectionID, 2);
  EXPECT_TRUE(model.acceptRecoveryEvaluation(retried).has_value());
  EXPECT_EQ(model.phase(), Phase::resolving);
}

TEST(MascotSurfaceModel, ACoordinationFailureFailsTheSelectionInHandOrComesBeforeAny) {
  MascotSurfaceModel idle{SurfaceID{foundation::Uuid::random()}};
  idle.failCoordination(MascotPresentationCoordinatorFailure::overlayOcclusionClockFailure{});
  EXPECT_EQ(idle.phase(), Phase::failedBeforeSelection);

  Targeted t;
  ASSERT_TRUE(t.model.makeVisibleDirective(kFrame, SurfaceLayerIntent::floatingOverlay,
                                           SurfaceInteractionIntent::interactiveWithoutApplicationActivation));
  t.model.failCoordination(MascotPresentationCoordinatorFailure::overlayOcclusionClockFailure{});
  EXPECT_EQ(t.model.phase(), Phase::failed);
  EXPECT_EQ(t.model.evaluation(), t.evaluation);
  EXPECT_FALSE(t.model.directive().has_value());
  EXPECT_FALSE(t.model.snapshot().has_value());
}

TEST(MascotSurfaceModel, IssuesDirectivesInCommandOrderOnlyForWhatIsShown) {
  MascotSurfaceModel resolving{SurfaceID{foundation::Uuid::random()}};
  ASSERT_TRUE(resolving.beginSelection(evaluationOf(selection(1), 1)).has_value());
  EXPECT_EQ(
      refusalOf(resolving.makeVisibleDirective(kFrame, SurfaceLayerIntent::floatingOverlay,
                                               SurfaceInteractionIntent::passThrough)),
      SurfaceError(SurfaceError::attachment{SurfaceAttachmentError::targetNotConfigured{AttachedSurfaceKind::mascot}}));
  EXPECT_EQ(resolving.makeHiddenDirective(SurfaceHiddenReason::targetChanged), std::nullopt);

  Targeted t;
  EXPECT_EQ(t.model.makeHiddenDirective(SurfaceHiddenReason::targetChanged), std::nullopt) << "nothing shown yet";
  const auto first = t.model.makeVisibleDirective(kFrame, SurfaceLayerIntent::floatingOverlay,
                                                  SurfaceInteractionIntent::interactiveWithoutApplicationActivation);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->commandID, (SurfaceCommandID{t.model.surfaceID(), 0}));
  EXPECT_TRUE(first->visibility.isVisible());
  const AppKitGlobalRect moved{{1436, 786, 56, 56}};
  const auto second = t.model.makeVisibleDirective(moved, SurfaceLayerIntent::screenEdgeOverlay,
                                                   SurfaceInteractionIntent::interactiveWithoutApplicationActivation);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->commandID.sequence, 1u);

  const auto hidden = t.model.makeHiddenDirective(SurfaceHiddenReason::overlayOccluded);
  ASSERT_TRUE(hidden.has_value() && hidden->has_value());
  const MascotSurfaceDirective& directive = **hidden;
  EXPECT_EQ(directive.commandID.sequence, 2u);
  EXPECT_EQ(directive.visibility, SurfaceVisibility(SurfaceVisibility::hidden{SurfaceHiddenReason::overlayOccluded}));
  EXPECT_EQ(directive.layout.frame, moved);
  EXPECT_EQ(directive.layer, SurfaceLayerIntent::screenEdgeOverlay);
  EXPECT_EQ(directive.interaction, SurfaceInteractionIntent::interactiveWithoutApplicationActivation);
  EXPECT_EQ(t.model.makeHiddenDirective(SurfaceHiddenReason::overlayOccluded), std::nullopt) << "already hidden";

  // The command cursor survives a new selection: sequences keep increasing.
  const MascotSelectionID next = selection(2);
  const MascotTargetEvaluationContext evaluation = evaluationOf(next, 5);
  ASSERT_TRUE(t.model.beginSelection(evaluation).has_value());
  const WindowSnapshot snapshot = snapshotOf(WindowObservationID::random(), 1);
  ASSERT_TRUE(t.model.presentTarget(targetOf(evaluation, snapshot), snapshot).has_value());
  const auto afterSelection =
      t.model.makeVisibleDirective(kFrame, SurfaceLayerIntent::floatingOverlay, SurfaceInteractionIntent::passThrough);
  ASSERT_TRUE(afterSelection.has_value());
  EXPECT_EQ(afterSelection->commandID.sequence, 3u);
}

TEST(MascotSurfaceModel, ARestartAcceptsTheNewControllersSelectionsFromScratch) {
  Targeted t;
  t.model.deactivate();
  EXPECT_EQ(t.model.phase(), Phase::inactive);
  EXPECT_FALSE(t.model.beginSelection(t.evaluation).has_value()) << "the cursor remembers the old selection";
  t.model.deactivateForRestart();
  EXPECT_TRUE(
      t.model.beginSelection(evaluationOf({foundation::Uuid::random(), foundation::Uuid::random(), 1}, 1)).has_value());
}

// What an observer heard, with the phase and whether a directive and a snapshot were there as it heard it.
struct Heard {
  MascotSurfaceField field;
  Phase phase;
  bool hasDirective;
  bool hasSnapshot;
  friend bool operator==(const Heard&, const Heard&) = default;
};

TEST(MascotSurfaceModel, TellsItsObserversWhatEachCallWroteOnceTheCallIsDone) {
  using Field = MascotSurfaceField;
  const auto visible = [](Targeted& t) {
    ASSERT_TRUE(t.model.makeVisibleDirective(kFrame, SurfaceLayerIntent::floatingOverlay,
                                           SurfaceInteractionIntent::interactiveWithoutApplicationActivation));
  };
  struct Case {
    const char* name;
    std::function<void(Targeted&)> before;
    std::function<void(Targeted&)> call;
    std::vector<Heard> heard;
  };
  const Case cases[] = {
      {"a new selection", {},
       [](Targeted& t) { ASSERT_TRUE(t.model.beginSelection(evaluationOf(selection(2), 2)).has_value()); },
       {{Field::directive, Phase::resolving, false, false},
        {Field::snapshot, Phase::resolving, false, false},
        {Field::state, Phase::resolving, false, false}}},
      {"a newer snapshot of the target", {},
       [](Targeted& t) {
         const WindowSnapshot later = snapshotOf(t.observation, 4);
         ASSERT_TRUE(t.model.presentTarget(targetOf(t.evaluation, later), later).has_value());
       },
       {{Field::snapshot, Phase::targeted, false, true}, {Field::state, Phase::targeted, false, true}}},
      {"a visible directive", {}, visible, {{Field::directive, Phase::targeted, true, true}}},
      {"a hidden directive", visible,
       [](Targeted& t) { ASSERT_TRUE(t.model.makeHiddenDirective(SurfaceHiddenReason::overlayOccluded)); },
       {{Field::directive, Phase::targeted, true, true}}},
      {"a coordination failure while shown", visible,
       [](Targeted& t) {
         t.model.failCoordination(MascotPresentationCoordinatorFailure::overlayOcclusionClockFailure{});
       },
       {{Field::directive, Phase::failed, false, false},
        {Field::snapshot, Phase::failed, false, false},
        {Field::state, Phase::failed, false, false}}},
      {"suspending while shown", visible,
       [](Targeted& t) {
         ASSERT_TRUE(t.model.suspendPresentation(t.evaluation, snapshotOf(t.observation, 4), {kEvidence}));
       },
       {{Field::directive, Phase::suspended, false, true},
        {Field::snapshot, Phase::suspended, false, true},
        {Field::state, Phase::suspended, false, true}}},
      {"stopping", visible, [](Targeted& t) { t.model.deactivate(); },
       {{Field::directive, Phase::inactive, false, false},
        {Field::snapshot, Phase::inactive, false, false},
        {Field::state, Phase::inactive, false, false}}},
      {"a refused target", {}, [](Targeted& t) { EXPECT_FALSE(t.model.presentTarget(t.target, t.snapshot)); }, {}},
      {"hiding with nothing shown", {},
       [](Targeted& t) { EXPECT_EQ(t.model.makeHiddenDirective(SurfaceHiddenReason::targetChanged), std::nullopt); },
       {}},
  };
  for (const Case& c : cases) {
    Targeted t;
    if (c.before) c.before(t);
    std::vector<Heard> heard;
    t.model.addObserver([&](Field field) {
      heard.push_back({field, t.model.phase(), t.model.directive().has_value(), t.model.snapshot().has_value()});
    });
    c.call(t);
    EXPECT_EQ(heard, c.heard) << c.name;
  }
}

TEST(MascotSurfaceModel, AnObserverRemovedIsNotToldAgain) {
  Targeted t;
  int heard = 0;
  const std::uint64_t token = t.model.addObserver([&](MascotSurfaceField) { ++heard; });
  t.model.deactivate();
  EXPECT_EQ(heard, 3) << "the directive, the snapshot and the state";
  t.model.removeObserver(token);
  ASSERT_TRUE(t.model.beginSelection(evaluationOf(selection(2), 2)).has_value());
  EXPECT_EQ(heard, 3);
}

}  // namespace mascot_surface_model_test
}  // namespace wayfern
