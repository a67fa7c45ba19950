#include "app/companion/mascot_target_resolution/resolver/mascot_target_resolution_controller_transitions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "app/companion/mascot_target_resolution/resolver/testing/mascot_resolution_test_values.hpp"

namespace wayfern::resolution_transitions_test {
namespace {

using namespace testing;
using Event = MascotTargetResolutionEvent;
using Failure = MascotTargetResolutionTransitionFailure;
using Kind = MascotTargetResolutionTransitionEvent;
using Phase = MascotTargetResolutionPhase;
using Trigger = MascotTargetEvaluationTrigger;
using Disposition = MascotTargetEvaluationFailureDisposition;

const MascotStampScopes kScopes;
const MascotStampScopes kOtherScopes;

auto context(std::uint64_t selection, std::uint64_t evaluation, Trigger trigger = Trigger::frontmostApplicationChanged) {
  return kScopes.context(selection, evaluation, trigger);
}

Failure notExpected(Kind kind, std::optional<std::uint64_t> selection, std::optional<std::uint64_t> evaluation,
                    Phase phase) {
  return Failure::eventNotExpected{kind, selection ? std::optional(kScopes.selection(*selection)) : std::nullopt,
                                   evaluation ? std::optional(kScopes.evaluation(*evaluation)) : std::nullopt, phase};
}

struct TransitionCase {
  std::string name;
  std::vector<Event> before;  // each accepted
  Event event;
  std::variant<Phase, Failure> expected;
};

class MascotTargetResolutionTransitionsTest : public ::testing::TestWithParam<TransitionCase> {};

TEST_P(MascotTargetResolutionTransitionsTest, AcceptsOrRefusesTheEvent) {
  const auto& given = GetParam();
  MascotTargetResolutionTransitions transitions;
  for (const auto& event : given.before) ASSERT_TRUE(transitions.apply(event)) << "set-up event refused";
  const auto before = transitions.state;
  const auto applied = transitions.apply(given.event);
  if (const auto* phase = std::get_if<Phase>(&given.expected)) {
    ASSERT_TRUE(applied) << "refused";
    EXPECT_EQ(transitions.state.phase(), *phase);
  } else {
    ASSERT_FALSE(applied) << "accepted";
    EXPECT_EQ(applied.error(), std::get<Failure>(given.expected));
    EXPECT_TRUE(sameState(transitions.state, before)) << "a refusal changed the state";
  }
}

const auto kRecoverable = Disposition::recoverable;
const auto kTerminal = Disposition::terminal;

INSTANTIATE_TEST_SUITE_P(
    Rules, MascotTargetResolutionTransitionsTest,
    ::testing::Values(
        TransitionCase{"FirstEvaluationFromIdle", {}, evaluatingEvent(context(1, 1)), Phase::evaluating},
        TransitionCase{"SameSelectionSkipsTheSelectionCursor",
                       {evaluatingEvent(context(1, 1)), resolvedEvent(context(1, 1))},
                       evaluatingEvent(context(1, 2, Trigger::windowOrderingChanged)),
                       Phase::evaluating},
        TransitionCase{"NewSelectionMustMoveTheSelectionCursor",
                       {evaluatingEvent(context(2, 1)), resolvedEvent(context(2, 1))},
                       evaluatingEvent(context(1, 2)),
                       Failure::selectionOrder{MascotSelectionOrderViolation::sequenceNotIncreasing{
                           kScopes.selectionScope, 2, 1}}},
        TransitionCase{"EvaluationSequenceMustIncrease",
                       {evaluatingEvent(context(1, 3)), unavailableEvent(context(1, 3))},
                       evaluatingEvent(context(2, 3)),
                       Failure::evaluationOrder{MascotTargetEvaluationOrderViolation::sequenceNotIncreasing{
                           kScopes.evaluationScope, 3, 3}}},
        TransitionCase{"EvaluationOfAnotherScope",
                       {evaluatingEvent(context(1, 1))},
                       evaluatingEvent({kOtherScopes.evaluation(2), kScopes.selection(1), Trigger::sourceFailure}),
                       Failure::evaluationOrder{MascotTargetEvaluationOrderViolation::scopeChanged{
                           kScopes.evaluationScope, kOtherScopes.evaluationScope}}},
        TransitionCase{"EvaluationWhileEvaluatingReplacesIt",
                       {evaluatingEvent(context(1, 1))},
                       evaluatingEvent(context(1, 2)),
                       Phase::evaluating},
        TransitionCase{"EvaluationAfterRecoverableFailure",
                       {evaluatingEvent(context(1, 1)), failedEvent(context(1, 1), kRecoverable)},
                       evaluatingEvent(context(1, 2)),
                       Phase::evaluating},
        TransitionCase{"EvaluationAfterTerminalFailure",
                       {evaluatingEvent(context(1, 1)), failedEvent(context(1, 1), kTerminal)},
                       evaluatingEvent(context(1, 2)),
                       notExpected(Kind::evaluating, 1, 2, Phase::evaluationFailed)},
        TransitionCase{"EvaluationAfterFailureBeforeSelection",
                       {failedBeforeSelectionEvent()},
                       evaluatingEvent(context(1, 1)),
                       notExpected(Kind::evaluating, 1, 1, Phase::failedBeforeSelection)},
        TransitionCase{"ResolvedWithoutEvaluation", {}, resolvedEvent(context(1, 1)),
                       notExpected(Kind::resolved, 1, 1, Phase::idle)},
        TransitionCase{"ResolvedTwice",
                       {evaluatingEvent(context(1, 1)), resolvedEvent(context(1, 1))},
                       resolvedEvent(context(1, 1)),
                       notExpected(Kind::resolved, 1, 1, Phase::resolved)},
        TransitionCase{"ResolvedForAnotherEvaluation",
                       {evaluatingEvent(context(1, 2))},
                       resolvedEvent(context(1, 1)),
                       Failure::evaluationMismatch{Kind::resolved, kScopes.evaluation(2), kScopes.evaluation(1)}},
        TransitionCase{"SelectionIsComparedBeforeEvaluation",
                       {evaluatingEvent(context(2, 2))},
                       unavailableEvent(context(1, 1)),
                       Failure::selectionMismatch{Kind::unavailable, kScopes.selection(2), kScopes.selection(1)}},
        TransitionCase{"ConflictedWithAnotherTrigger",
                       {evaluatingEvent(context(1, 1, Trigger::focusedWindowChanged))},
                       conflictedEvent(context(1, 1, Trigger::focusedWindowReaffirmed)),
                       Failure::evaluationTriggerMismatch{Kind::conflicted, kScopes.evaluation(1),
                                                          Trigger::focusedWindowChanged,
                                                          Trigger::focusedWindowReaffirmed}},
        TransitionCase{"ConflictedEndsTheEvaluation", {evaluatingEvent(context(1, 1))},
                       conflictedEvent(context(1, 1)), Phase::conflicted},
        TransitionCase{"FailureOfAnOutcome",
                       {evaluatingEvent(context(1, 1)), resolvedEvent(context(1, 1))},
                       failedEvent(context(1, 1), kRecoverable),
                       Phase::evaluationFailed},
        TransitionCase{"FailureOfAnotherEvaluationThanTheOutcomes",
                       {evaluatingEvent(context(1, 2)), conflictedEvent(context(1, 2))},
                       failedEvent(context(1, 1), kTerminal),
                       Failure::evaluationMismatch{Kind::evaluationFailed, kScopes.evaluation(2),
                                                   kScopes.evaluation(1)}},
        TransitionCase{"RecoverableFailureTwice",
                       {evaluatingEvent(context(1, 1)), failedEvent(context(1, 1), kRecoverable)},
                       failedEvent(context(1, 1), kRecoverable),
                       notExpected(Kind::evaluationFailed, 1, 1, Phase::evaluationFailed)},
        TransitionCase{"TerminalAfterRecoverableFailure",
                       {evaluatingEvent(context(1, 1)), failedEvent(context(1, 1), kRecoverable)},
                       failedEvent(context(1, 1), kTerminal),
                       Phase::evaluationFailed},
        TransitionCase{"FailureWithoutEvaluation", {}, failedEvent(context(1, 1), kTerminal),
                       notExpected(Kind::evaluationFailed, 1, 1, Phase::idle)},
        TransitionCase{"FailureBeforeSelectionInIdle", {}, failedBeforeSelectionEvent(),
                       Phase::failedBeforeSelection},
        TransitionCase{"FailureBeforeSelectionAfterEvaluating",
                       {evaluatingEvent(context(3, 4))},
                       failedBeforeSelectionEvent(),
                       notExpected(Kind::failedBeforeSelection, 3, 4, Phase::evaluating)}),
    [](const auto& testInfo) { return testInfo.param.name; });

TEST(MascotTargetResolutionTransitionsCursorTest, ARefusedEvaluationMovesNeitherCursor) {
  MascotTargetResolutionTransitions transitions;
  ASSERT_TRUE(transitions.apply(evaluatingEvent(context(1, 5))));
  // A new selection whose evaluation is refused: the selection cursor must not keep selection 3.
  ASSERT_FALSE(transitions.apply(evaluatingEvent(context(3, 4))));
  EXPECT_TRUE(transitions.apply(evaluatingEvent(context(2, 6))));
}

}  // namespace
}  // namespace wayfern::resolution_transitions_test
