#include "app/companion/mascot_overlay/presenting/mascot_overlay_presenting.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "app/companion/mascot_overlay/presenting/testing/mascot_presentation_test_values.hpp"
#include "app/shared_values/surface_attachment_error.hpp"

namespace wayfern {
namespace mascot_overlay_presenting_test {

using Failure = MascotOverlayPresentationFailure;
using wayfern::testing::bareSnapshot;
using wayfern::testing::globalRect;
using wayfern::testing::hiddenDirectiveOf;
using wayfern::testing::presentationTargetOf;
using wayfern::testing::visibleDirectiveOf;

const WindowIdentity kWindow{42, 900};

// A presenter's state: a cursor that accepted sequence 4 and the overlay it shows for revision 3 of one
// observation under evaluation 2 of one selection.
struct Shown {
  wayfern::testing::MascotStamps stamps;
  SurfaceID surface = SurfaceID::random();
  MascotSelectionID selectionID = stamps.selection(1);
  MascotTargetEvaluationContext evaluation = stamps.evaluation(selectionID, 2);
  WindowObservationID observation = WindowObservationID::random();
  WindowSnapshot snapshot = bareSnapshot(observation, kWindow, 3);
  MascotOverlayDirective displayed = visibleDirectiveOf(surface, 4, presentationTargetOf(evaluation, snapshot));
  SurfaceCommandCursor cursor{surface, SurfaceCommandID{surface, 4}};

  MascotOverlayDirective next(MascotTargetEvaluationContext e, WindowSnapshot s) const {
    return visibleDirectiveOf(surface, 5, presentationTargetOf(e, s));
  }
};

TEST(MascotOverlayDirectiveAdmission, AcceptsTheFirstDirectiveAndEveryForwardStepOfTheShownOverlay) {
  const Shown shown;
  const auto first = admitMascotOverlayDirective({shown.surface, std::nullopt}, std::nullopt, shown.displayed);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->lastAcceptedCommandID, (SurfaceCommandID{shown.surface, 4}));

  struct Case {
    const char* name;
    MascotOverlayDirective directive;
  };
  const MascotTargetEvaluationContext newer = shown.stamps.evaluation(shown.selectionID, 3);
  const Case cases[] = {
      {"a newer snapshot", shown.next(shown.evaluation, bareSnapshot(shown.observation, kWindow, 4))},
      {"a newer evaluation of the same snapshot", shown.next(newer, shown.snapshot)},
      {"hidden for the shown target", hiddenDirectiveOf(shown.displayed, 5)},
  };
  for (const Case& c : cases) {
    const auto admitted = admitMascotOverlayDirective(shown.cursor, shown.displayed, c.directive);
    ASSERT_TRUE(admitted.has_value()) << c.name;
    EXPECT_EQ(admitted->lastAcceptedCommandID, c.directive.commandID) << c.name;
  }
}

TEST(MascotOverlayDirectiveAdmission, RefusesWithTheFirstFailingCheck) {
  const Shown shown;
  const SurfaceCommandID command{shown.surface, 5};
  const SurfaceID otherSurface = SurfaceID::random();
  const MascotTargetEvaluationContext newer = shown.stamps.evaluation(shown.selectionID, 3);

  MascotOverlayDirective misnumbered = shown.next(newer, shown.snapshot);
  misnumbered.commandID.surfaceID = otherSurface;
  MascotOverlayDirective foreign = visibleDirectiveOf(otherSurface, 5, shown.displayed.target);
  MascotOverlayDirective stale = shown.next(newer, shown.snapshot);
  stale.commandID.sequence = 4;
  // A refused command comes before a bad frame.
  MascotOverlayDirective staleAndBadFrame = stale;
  staleAndBadFrame.layout.frame = globalRect(std::numeric_limits<double>::infinity(), 0, 56, 56);
  MascotOverlayDirective infinite = shown.next(newer, shown.snapshot);
  infinite.layout.frame = globalRect(0, -std::numeric_limits<double>::infinity(), 56, 56);
  MascotOverlayDirective flat = shown.next(newer, shown.snapshot);
  flat.layout.frame = globalRect(0, 0, 56, 0);
  MascotOverlayDirective normalLayer = shown.next(newer, shown.snapshot);
  normalLayer.layer = SurfaceLayerIntent::normal;
  MascotOverlayDirective activating = shown.next(newer, shown.snapshot);
  activating.interaction = SurfaceInteractionIntent::interactiveWithApplicationActivation;

  const MascotSelectionID otherSelection = shown.stamps.selection(2);
  const MascotTargetEvaluationContext ofOtherSelection = shown.stamps.evaluation(otherSelection, 3);
  MascotTargetEvaluationContext sameSequenceOtherID = shown.evaluation;
  sameSequenceOtherID.id.rawValue = foundation::Uuid::random();
  MascotTargetEvaluationContext otherScope = newer;
  otherScope.id.scopeID = foundation::Uuid::random();
  const WindowIdentity otherWindow{43, 900};
  const WindowObservationID otherObservation = WindowObservationID::random();
  // Another window at an older revision: the window is named before the revision.
  const MascotOverlayDirective otherWindowOlder = shown.next(newer, bareSnapshot(shown.observation, otherWindow, 2));

  MascotOverlayDirective hiddenOtherRevision = hiddenDirectiveOf(shown.displayed, 5);
  hiddenOtherRevision.target = presentationTargetOf(shown.evaluation, bareSnapshot(shown.observation, kWindow, 4));
  MascotOverlayDirective hiddenOtherEvaluation = hiddenDirectiveOf(shown.displayed, 5);
  hiddenOtherEvaluation.target = presentationTargetOf(newer, shown.snapshot);

  struct Case {
    const char* name;
    MascotOverlayDirective directive;
    std::optional<MascotOverlayDirective> displayed;
    Failure failure;
  };
  const auto attachment = [&](SurfaceAttachmentError error) { return Failure::attachment{command, error}; };
  const Case cases[] = {
      {"command of another surface", misnumbered, shown.displayed,
       Failure::attachment{misnumbered.commandID,
                           SurfaceAttachmentError::directiveCommandMismatch{AttachedSurfaceKind::mascot, shown.surface,
                                                                            misnumbered.commandID}}},
      {"another surface", foreign, shown.displayed,
       Failure::attachment{
           foreign.commandID,
           SurfaceAttachmentError::directiveSurfaceMismatch{AttachedSurfaceKind::mascot, shown.surface, otherSurface}}},
      {"sequence not above the last accepted", stale, shown.displayed,
       Failure::commandOrder{stale.commandID, SurfaceCommandOrderError::sequenceNotIncreasing{shown.surface, 4, 4}}},
      {"sequence not above, bad frame too", staleAndBadFrame, shown.displayed,
       Failure::commandOrder{stale.commandID, SurfaceCommandOrderError::sequenceNotIncreasing{shown.surface, 4, 4}}},
      {"frame not finite", infinite, shown.displayed,
       Failure::invalidFrame{command, infinite.layout.frame, MascotOverlayFrameViolation::nonFinite}},
      {"frame without height", flat, shown.displayed,
       Failure::invalidFrame{command, flat.layout.frame, MascotOverlayFrameViolation::nonPositiveSize}},
      {"normal layer", normalLayer, shown.displayed, Failure::unsupportedLayer{command, SurfaceLayerIntent::normal}},
      {"activating interaction", activating, shown.displayed,
       Failure::unsupportedInteraction{command, SurfaceInteractionIntent::interactiveWithApplicationActivation}},
      {"another selection", shown.next(ofOtherSelection, bareSnapshot(otherObservation, otherWindow, 1)),
       shown.displayed, Failure::visibleSelectionChanged{command, shown.selectionID, otherSelection}},
      {"same sequence, another evaluation",
       shown.next(sameSequenceOtherID, bareSnapshot(shown.observation, kWindow, 4)), shown.displayed,
       Failure::visibleEvaluationInvalid{command, shown.evaluation.id, sameSequenceOtherID.id}},
      {"evaluation of another scope", shown.next(otherScope, shown.snapshot), shown.displayed,
       Failure::visibleEvaluationInvalid{command, shown.evaluation.id, otherScope.id}},
      {"another window", otherWindowOlder, shown.displayed,
       Failure::visibleIdentityChanged{command, kWindow, otherWindow}},
      {"another observation", shown.next(newer, bareSnapshot(otherObservation, kWindow, 9)), shown.displayed,
       Failure::visibleObservationChanged{command, shown.observation, otherObservation}},
      {"older revision", shown.next(newer, bareSnapshot(shown.observation, kWindow, 2)), shown.displayed,
       Failure::visibleRevisionDecreased{command, 3, 2}},
      {"the shown target again", shown.next(shown.evaluation, shown.snapshot), shown.displayed,
       Failure::visibleProgressNotIncreasing{command, 3, 2}},
      {"hidden with nothing shown", hiddenDirectiveOf(shown.displayed, 5), std::nullopt,
       attachment(SurfaceAttachmentError::targetNotConfigured{AttachedSurfaceKind::mascot})},
      {"hidden for another revision", hiddenOtherRevision, shown.displayed,
       attachment(SurfaceAttachmentError::snapshotRevisionMismatch{AttachedSurfaceKind::mascot, kWindow, 3, 4})},
      {"hidden for another evaluation", hiddenOtherEvaluation, shown.displayed,
       attachment(SurfaceAttachmentError::directiveContextMismatch{AttachedSurfaceKind::mascot,
                                                                   shown.displayed.target.targetContextID(),
                                                                   hiddenOtherEvaluation.target.targetContextID()})},
  };
  for (const Case& c : cases) {
    const auto admitted = admitMascotOverlayDirective(shown.cursor, c.displayed, c.directive);
    ASSERT_FALSE(admitted.has_value()) << c.name;
    EXPECT_EQ(admitted.error(), c.failure) << c.name;
  }
}

TEST(MascotOverlayDirectiveAdmission, AVisibleDirectiveWithNothingShownIsNotComparedWithAnything) {
  const Shown shown;
  const MascotSelectionID otherSelection = shown.stamps.selection(2);
  const MascotOverlayDirective another =
      shown.next(shown.stamps.evaluation(otherSelection, 1), bareSnapshot(WindowObservationID::random(), {7, 8}, 1));
  EXPECT_TRUE(admitMascotOverlayDirective(shown.cursor, std::nullopt, another).has_value());
}

}  // namespace mascot_overlay_presenting_test
}  // namespace wayfern
