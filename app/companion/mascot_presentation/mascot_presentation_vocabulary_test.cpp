#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "app/companion/mascot_presentation/mascot_presentation_recovery_vocabulary.hpp"
#include "app/companion/mascot_presentation/mascot_presentation_state.hpp"

namespace wayfern {
namespace mascot_presentation_vocabulary_test {

using CoordinatorFailure = MascotPresentationCoordinatorFailure;
using SurfaceState = MascotPresentationState;
using SurfacePhase = MascotPresentationPhase;

const SurfaceCommandID kCommand{SurfaceID{foundation::Uuid::random()}, 9};

TEST(MascotPresentationCoordinatorFailure, AFailedOverlayRemovalKeepsTheFailureBeingRecorded) {
  const CoordinatorFailure primary = CoordinatorFailure::observationIdentityMismatch{{1, 900}, {2, 900}};
  const MascotOverlayPresentationFailure cleanup =
      MascotOverlayPresentationFailure::visibilityPostconditionMismatch{kCommand, false, true};
  const CoordinatorFailure combined = CoordinatorFailure::overlayDiscardFailed(primary, cleanup);

  const auto& discard = std::get<MascotOverlayDiscardAfterTerminalFailure>(combined.value);
  ASSERT_NE(discard.primary, nullptr);
  EXPECT_EQ(*discard.primary, primary);
  EXPECT_EQ(discard.cleanup, cleanup);
  EXPECT_EQ(combined, CoordinatorFailure::overlayDiscardFailed(primary, cleanup)) << "compared by value";
  EXPECT_NE(combined,
            CoordinatorFailure::overlayDiscardFailed(CoordinatorFailure::overlayOcclusionClockFailure{}, cleanup));
  EXPECT_NE(combined, CoordinatorFailure::overlayDiscardFailed(
                          primary, MascotOverlayPresentationFailure::applicationNotReady{kCommand}));

  const MascotPresentationRecoveryIssue issue = MascotPresentationRecoveryIssue::coordination{combined};
  const MascotPresentationRecoveryIssue copied = issue;
  EXPECT_EQ(copied, issue);
  EXPECT_EQ(*std::get<MascotOverlayDiscardAfterTerminalFailure>(
                 std::get<MascotPresentationRecoveryIssue::coordination>(copied.value).failure.value)
                 .primary,
            primary);
}

TEST(MascotPresentationState, NamesItsPhaseAndTheEvaluationItRestsOn) {
  const MascotTargetEvaluationContext context{{foundation::Uuid::random(), foundation::Uuid::random(), 5},
                                              {foundation::Uuid::random(), foundation::Uuid::random(), 4},
                                              MascotTargetEvaluationTrigger::windowOrderingChanged};
  const WindowEvidence evidence = WindowEvidence::fresh(
      WindowEvidenceSource::accessibility, WindowEvidenceReliability::authoritative, std::chrono::system_clock::now());
  const WindowSnapshotToken token{WindowObservationID::random(), {42, 900}, 3, {3}};
  const MascotPresentationTarget target{
      context,
      token,
      WindowEvidenceBundle(evidence),
      {{{{100, 100, 800, 600}},
        {{0, 0, 1920, 1080}},
        {{0, 0, 1920, 1050}},
        1,
        WindowTopRightDisplayGeometry::unavailable{DisplaySelectionError::noDisplays{}}},
       {evidence},
       MascotPresentationGeometryDecision::known},
      MascotFullscreenWindowFrameResolution::unavailable{MascotFullscreenWindowFrameFailure::seedMissing{{42, 900}}}};
  const MascotSurfaceIssue issue = MascotSurfaceIssue::coordination{CoordinatorFailure::overlayOcclusionClockFailure{}};
  struct Case {
    SurfaceState state;
    SurfacePhase phase;
    bool carriesEvaluation;
  };
  const Case cases[] = {
      {SurfaceState::resolving{context}, SurfacePhase::resolving, true},
      {SurfaceState::targeted{target}, SurfacePhase::targeted, true},
      {SurfaceState::suspended{
           {context, token, MascotPresentationSuspensionReason::spaceTransitioning, {evidence}, std::nullopt}},
       SurfacePhase::suspended, true},
      {SurfaceState::unavailable{
           context,
           MascotPresentationUnavailableReason::target{MascotTargetUnavailableReason::targetClosed{{42, 900}}},
           {evidence}},
       SurfacePhase::unavailable, true},
      {SurfaceState::conflicted{
           context, MascotTargetConflict::focusedProcessDoesNotMatchFrontmost{900, evidence, {{7, 901}, evidence}}},
       SurfacePhase::conflicted, true},
      {SurfaceState::failed{context, issue}, SurfacePhase::failed, true},
      {SurfaceState::failedBeforeSelection{issue}, SurfacePhase::failedBeforeSelection, false},
      {SurfaceState::inactive{}, SurfacePhase::inactive, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.state.phase(), c.phase);
    EXPECT_EQ(c.state.evaluation(), c.carriesEvaluation ? std::optional(context) : std::nullopt)
        << static_cast<int>(c.phase);
    EXPECT_EQ(c.state.selectionID(), c.carriesEvaluation ? std::optional(context.selectionID) : std::nullopt)
        << static_cast<int>(c.phase);
  }
}

}  // namespace mascot_presentation_vocabulary_test
}  // namespace wayfern
