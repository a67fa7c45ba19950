#include "app/companion/mascot_presentation/mascot_surface_model.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "app/windows/observation_model/testing/observation_test_values.hpp"

namespace wayfern {
namespace mascot_surface_model_test {

using SurfaceError = MascotSurfaceTransitionError;
using Phase = MascotPresentationPhase;
using Event = MascotTargetTransitionEvent;

const foundation::Uuid kSelectionScope = foundation::Uuid::random();
const foundation::Uuid kEvaluationScope = foundation::Uuid::random();
const WindowIdentity kWindow{42, 900};
const WindowEvidence kEvidence = wayfern::testing::evidenceOf(WindowEvidenceSource::windowServer);
const AppKitGlobalRect kFrame{{1435, 786, 56, 56}};

MascotSelectionID selection(std::uint64_t sequence) { return {foundation::Uuid::random(), kSelectionScope, sequence}; }

MascotTargetEvaluationContext evaluationOf(const MascotSelectionID& selectionID, std::uint64_t sequence) {
  return {{foundation::Uuid::random(), kEvaluationScope, sequence},
          selectionID,
          MascotTargetEvaluationTrigger::frontmostApplicationChanged};
}

WindowSnapshot snapshotOf(WindowObservationID observation, std::uint64_t revision, WindowIdentity identity = kWindow) {
  WindowSnapshot snapshot = WindowSnapshot::initial(observation, identity);
  snapshot.revision = revision;
  snapshot.geometryRevision = {revision};
  return snapshot;
}

MascotPresentationTarget targetOf(const MascotTargetEvaluationContext& evaluation, const WindowSnapshot& snapshot) {
  return {evaluation,
          WindowSnapshotToken::of(snapshot),
          WindowEvidenceBundle(kEvidence),
          {wayfern::testing::geometryAt(100, 100), {kEvidence}, MascotPresentationGeometryDecision::known},
          MascotFullscreenWindowFrameResolution::unavailable{
              MascotFullscreenWindowFrameFailure::seedMissing{snapshot.identity}}};
}

const MascotSurfaceIssue kIssue =
    MascotSurfaceIssue::coordination{MascotPresentationCoordinatorFailure::overlayOcclusionClockFailure{}};

template <class T>
SurfaceError refusalOf(const std::expected<T, SurfaceError>& result) {
  EXPECT_FALSE(result.has_value());
  return result.has_value() ? SurfaceError(SurfaceError::beforeSelectionFailureNotExpected{}) : result.error();
}

// A model targeting one window at revision 3 of one observation.
struct Targeted {
  MascotSurfaceModel model{SurfaceID{foundation::Uuid::random()}};
  MascotSelectionID selectionID = selection(1);
  MascotTargetEvaluationContext evaluation = evaluationOf(selectionID, 1);
  WindowObservationID observation = WindowObservationID::random();
  WindowSnapshot snapshot = snapshotOf(observation, 3);
  MascotPresentationTarget target = targetOf(evaluation, snapshot);

  Targeted() {
    EXPECT_TRUE(model.beginSelection(evaluation).has_value());
    EXPECT_TRUE(model.presentTarget(target, snapshot).has_value());
  }
};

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

}  // namespace mascot_surface_model_test
}  // namespace wayfern
