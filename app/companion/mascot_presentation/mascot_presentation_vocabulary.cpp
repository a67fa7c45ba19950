#include "app/companion/mascot_presentation/mascot_presentation_coordinator_failure.hpp"
#include "app/companion/mascot_presentation/mascot_presentation_recovery_vocabulary.hpp"
#include "app/companion/mascot_presentation/mascot_presentation_state.hpp"
#include "app/companion/mascot_presentation/mascot_surface_transition_error.hpp"

namespace wayfern {

FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(MascotSurfaceTransitionError, MascotSurfaceTransitionError::Case);
FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(MascotPresentationCoordinatorFailure,
                                            MascotPresentationCoordinatorFailure::Case);
FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(MascotSurfaceIssue, MascotSurfaceIssue::Case);
FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(MascotPresentationRecoveryIssue, MascotPresentationRecoveryIssue::Case);

bool operator==(const MascotOverlayDiscardAfterTerminalFailure& a, const MascotOverlayDiscardAfterTerminalFailure& b) {
  const bool samePrimary = a.primary == b.primary || (a.primary && b.primary && *a.primary == *b.primary);
  return samePrimary && a.cleanup == b.cleanup;
}

MascotPresentationCoordinatorFailure MascotPresentationCoordinatorFailure::overlayDiscardFailed(
    MascotPresentationCoordinatorFailure primary, MascotOverlayPresentationFailure cleanup) {
  return MascotOverlayDiscardAfterTerminalFailure{
      std::make_shared<const MascotPresentationCoordinatorFailure>(std::move(primary)), std::move(cleanup)};
}

MascotPresentationPhase MascotPresentationState::phase() const {
  using SurfaceState = MascotPresentationState;
  using SurfacePhase = MascotPresentationPhase;
  return std::visit(CaseVisitor{
                        [](const SurfaceState::resolving&) { return SurfacePhase::resolving; },
                        [](const SurfaceState::targeted&) { return SurfacePhase::targeted; },
                        [](const SurfaceState::suspended&) { return SurfacePhase::suspended; },
                        [](const SurfaceState::unavailable&) { return SurfacePhase::unavailable; },
                        [](const SurfaceState::conflicted&) { return SurfacePhase::conflicted; },
                        [](const SurfaceState::failedBeforeSelection&) { return SurfacePhase::failedBeforeSelection; },
                        [](const SurfaceState::failed&) { return SurfacePhase::failed; },
                        [](const SurfaceState::inactive&) { return SurfacePhase::inactive; },
                    },
                    value);
}

std::optional<MascotTargetEvaluationContext> MascotPresentationState::evaluation() const {
  using SurfaceState = MascotPresentationState;
  using Context = std::optional<MascotTargetEvaluationContext>;
  return std::visit(CaseVisitor{
                        [](const SurfaceState::targeted& s) -> Context { return s.target.evaluation; },
                        [](const SurfaceState::suspended& s) -> Context { return s.presentation.evaluation; },
                        [](const SurfaceState::failedBeforeSelection&) -> Context { return std::nullopt; },
                        [](const SurfaceState::inactive&) -> Context { return std::nullopt; },
                        [](const auto& s) -> Context { return s.evaluation; },
                    },
                    value);
}

std::optional<MascotSelectionID> MascotPresentationState::selectionID() const {
  const auto context = evaluation();
  if (!context) return std::nullopt;
  return context->selectionID;
}

}  // namespace wayfern
