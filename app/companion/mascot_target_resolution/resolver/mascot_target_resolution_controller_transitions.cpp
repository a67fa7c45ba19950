#include "app/companion/mascot_target_resolution/resolver/mascot_target_resolution_controller_transitions.hpp"

#include <optional>
#include <utility>

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

using Event = MascotTargetResolutionEvent;
using State = MascotTargetResolutionState;
using Refusal = MascotTargetResolutionTransitionFailure;
using Kind = MascotTargetResolutionTransitionEvent;
using Disposition = MascotTargetEvaluationFailureDisposition;

bool isTerminalFailure(const State& state) {
  const auto* failed = std::get_if<State::evaluationFailed>(&state.value);
  return failed && failed->disposition == Disposition::terminal;
}

Refusal notExpected(Kind kind, const MascotTargetEvaluationContext& context, const State& current) {
  return Refusal::eventNotExpected{kind, context.selectionID, context.id, current.phase()};
}

// An outcome names the evaluation it ends: selection first, then evaluation, then trigger.
std::expected<void, Refusal> matchCurrent(Kind kind, const MascotTargetEvaluationContext& current,
                                          const MascotTargetEvaluationContext& event) {
  if (event.selectionID != current.selectionID)
    return std::unexpected(Refusal::selectionMismatch{kind, current.selectionID, event.selectionID});
  if (event.id != current.id) return std::unexpected(Refusal::evaluationMismatch{kind, current.id, event.id});
  if (event.trigger != current.trigger)
    return std::unexpected(Refusal::evaluationTriggerMismatch{kind, current.id, current.trigger, event.trigger});
  return {};
}

}  // namespace

std::expected<void, Refusal> MascotTargetResolutionTransitions::apply(const Event& event) {
  // An outcome ends the evaluation announced by the current `evaluating` state, and only that one.
  const auto endEvaluating = [this](Kind kind, const MascotTargetEvaluationContext& context,
                                    State outcome) -> std::expected<void, Refusal> {
    const auto* current = std::get_if<State::evaluating>(&state.value);
    if (!current) return std::unexpected(notExpected(kind, context, state));
    if (auto matched = matchCurrent(kind, current->evaluation, context); !matched) return matched;
    state = std::move(outcome);
    return {};
  };
  return std::visit(
      CaseVisitor{
          [&](const Event::evaluating& evaluating) -> std::expected<void, Refusal> {
            const auto& context = evaluating.evaluation;
            const auto phase = state.phase();
            if (phase == MascotTargetResolutionPhase::failedBeforeSelection ||
                phase == MascotTargetResolutionPhase::finished || isTerminalFailure(state)) {
              return std::unexpected(notExpected(Kind::evaluating, context, state));
            }
            // Work on copies: the two cursors move together or not at all.
            auto selections = selectionCursor;
            auto evaluations = evaluationCursor;
            if (state.selectionID() != context.selectionID) {
              if (auto accepted = selections.accept(context.selectionID); !accepted)
                return std::unexpected(Refusal::selectionOrder{accepted.error()});
            }
            if (auto accepted = evaluations.accept(context.id); !accepted)
              return std::unexpected(Refusal::evaluationOrder{accepted.error()});
            selectionCursor = std::move(selections);
            evaluationCursor = std::move(evaluations);
            state = State::evaluating{context};
            return {};
          },
          [&](const Event::resolved& resolved) {
            return endEvaluating(Kind::resolved, resolved.target.evaluation, State::resolved{resolved.target});
          },
          [&](const Event::unavailable& unavailable) {
            return endEvaluating(Kind::unavailable, unavailable.evaluation,
                                 State::unavailable{unavailable.evaluation, unavailable.reason, unavailable.evidence});
          },
          [&](const Event::conflicted& conflicted) {
            return endEvaluating(Kind::conflicted, conflicted.evaluation,
                                 State::conflicted{conflicted.evaluation, conflicted.conflict});
          },
          [&](const Event::evaluationFailed& failed) -> std::expected<void, Refusal> {
            // An outcome state may fail; a recoverable failure only once more, as terminal.
            const auto* previousFailure = std::get_if<State::evaluationFailed>(&state.value);
            const bool comparable =
                previousFailure ? previousFailure->disposition == Disposition::recoverable &&
                                      failed.disposition == Disposition::terminal
                                : state.evaluationContext().has_value();
            if (!comparable) return std::unexpected(notExpected(Kind::evaluationFailed, failed.evaluation, state));
            if (auto matched = matchCurrent(Kind::evaluationFailed, *state.evaluationContext(), failed.evaluation);
                !matched)
              return matched;
            state = State::evaluationFailed{failed.evaluation,
                                            MascotTargetResolutionControllerIssue::resolver{failed.failure},
                                            failed.disposition};
            return {};
          },
          [&](const Event::failedBeforeSelection& failed) -> std::expected<void, Refusal> {
            if (!std::holds_alternative<State::idle>(state.value)) {
              const auto context = state.evaluationContext();
              return std::unexpected(Refusal::eventNotExpected{
                  Kind::failedBeforeSelection, state.selectionID(),
                  context ? std::optional(context->id) : std::nullopt, state.phase()});
            }
            state = State::failedBeforeSelection{MascotTargetResolutionControllerIssue::resolver{failed.failure}};
            return {};
          },
          [](const Event::focusedWindowSourceFailed&) -> std::expected<void, Refusal> {
            foundation::contractViolation("a focused-window incident changes no resolution state");
          },
          [](const Event::windowOrderingQueryDiscarded&) -> std::expected<void, Refusal> {
            foundation::contractViolation("a window-ordering incident changes no resolution state");
          },
      },
      event.value);
}

}  // namespace wayfern
