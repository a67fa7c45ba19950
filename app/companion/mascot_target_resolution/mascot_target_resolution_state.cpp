#include "app/companion/mascot_target_resolution/mascot_target_resolution_state.hpp"

namespace wayfern {

MascotTargetResolutionPhase MascotTargetResolutionState::phase() const {
  using State = MascotTargetResolutionState;
  using Phase = MascotTargetResolutionPhase;
  return std::visit(CaseVisitor{
                        [](const State::evaluating&) { return Phase::evaluating; },
                        [](const State::resolved&) { return Phase::resolved; },
                        [](const State::unavailable&) { return Phase::unavailable; },
                        [](const State::conflicted&) { return Phase::conflicted; },
                        [](const State::failedBeforeSelection&) { return Phase::failedBeforeSelection; },
                        [](const State::evaluationFailed&) { return Phase::evaluationFailed; },
                        [](const State::idle&) { return Phase::idle; },
                        [](const State::finished&) { return Phase::finished; },
                    },
                    value);
}

std::optional<MascotTargetEvaluationContext> MascotTargetResolutionState::evaluationContext() const {
  using State = MascotTargetResolutionState;
  using Context = std::optional<MascotTargetEvaluationContext>;
  return std::visit(CaseVisitor{
                        [](const State::resolved& s) -> Context { return s.target.evaluation; },
                        [](const State::failedBeforeSelection&) -> Context { return std::nullopt; },
                        [](const State::idle&) -> Context { return std::nullopt; },
                        [](const State::finished&) -> Context { return std::nullopt; },
                        [](const auto& s) -> Context { return s.evaluation; },
                    },
                    value);
}

std::optional<MascotSelectionID> MascotTargetResolutionState::selectionID() const {
  const auto context = evaluationContext();
  if (!context) return std::nullopt;
  return context->selectionID;
}

}  // namespace wayfern
