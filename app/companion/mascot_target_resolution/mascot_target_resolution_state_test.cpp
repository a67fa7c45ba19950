#include "app/companion/mascot_target_resolution/mascot_target_resolution_state.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

namespace wayfern {
namespace mascot_target_resolution_state_test {

using State = MascotTargetResolutionState;
using Phase = MascotTargetResolutionPhase;

TEST(MascotTargetResolutionState, NamesItsPhaseAndTheEvaluationItCarries) {
  const MascotTargetEvaluationContext context{{foundation::Uuid::random(), foundation::Uuid::random(), 3},
                                              {foundation::Uuid::random(), foundation::Uuid::random(), 2},
                                              MascotTargetEvaluationTrigger::activeSpaceChanged};
  const WindowEvidence evidence = WindowEvidence::fresh(
      WindowEvidenceSource::windowServer, WindowEvidenceReliability::authoritative, std::chrono::system_clock::now());
  const MascotResolvedWindowTarget target{
      context,
      {42, 900},
      MascotTargetApplicationBasis::workspace{900},
      WindowEvidenceBundle(evidence),
      MascotFullscreenWindowFrameResolution::unavailable{MascotFullscreenWindowFrameFailure::seedMissing{{42, 900}}},
      std::nullopt};
  const MascotTargetResolutionControllerIssue issue = MascotTargetResolutionControllerIssue::streamEndedUnexpectedly{};
  struct Case {
    State state;
    Phase phase;
    bool carriesEvaluation;
  };
  const Case cases[] = {
      {State::evaluating{context}, Phase::evaluating, true},
      {State::resolved{target}, Phase::resolved, true},
      {State::unavailable{context, MascotTargetUnavailableReason::noFrontmostApplication{}, {evidence}},
       Phase::unavailable, true},
      {State::conflicted{
           context, MascotTargetConflict::focusedProcessDoesNotMatchFrontmost{900, evidence, {{7, 901}, evidence}}},
       Phase::conflicted, true},
      {State::evaluationFailed{context, issue, MascotTargetEvaluationFailureDisposition::recoverable},
       Phase::evaluationFailed, true},
      {State::failedBeforeSelection{issue}, Phase::failedBeforeSelection, false},
      {State::idle{}, Phase::idle, false},
      {State::finished{}, Phase::finished, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.state.phase(), c.phase);
    EXPECT_EQ(c.state.evaluationContext(), c.carriesEvaluation ? std::optional(context) : std::nullopt)
        << static_cast<int>(c.phase);
    EXPECT_EQ(c.state.selectionID(), c.carriesEvaluation ? std::optional(context.selectionID) : std::nullopt)
        << static_cast<int>(c.phase);
  }
}

}  // namespace mascot_target_resolution_state_test
}  // namespace wayfern
