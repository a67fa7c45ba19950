#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_lifecycle_failure.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_lifecycle_revision.hpp"
#include "app/shared_values/testing/model_test_values.hpp"

namespace wayfern {
namespace {

using TurnLifecycleFailure = AgentRuntimeTurnLifecycleFailure;

using testing::thread;
using testing::turn;

TEST(TurnLifecycleFailure, CodeIsTheCaseNameAndTextCarriesThePayload) {
  struct Case {
    TurnLifecycleFailure failure;
    std::string code;
    std::string text;
  };
  const std::vector<Case> cases{
      {TurnLifecycleFailure::threadMismatch(thread("thr_1"), thread("thr_2")), "threadMismatch",
       R"(threadMismatch(expected: "thr_1", actual: "thr_2"))"},
      {TurnLifecycleFailure::invalidTurnID({AgentTurnIDValidationFailure::Case::emptyAppServerValue, 0, 0}),
       "invalidTurnID", "invalidTurnID(Wayfern.AgentTurnIDValidationFailure.emptyAppServerValue)"},
      {TurnLifecycleFailure::startedTurnNotInProgress("completed"), "startedTurnNotInProgress",
       R"(startedTurnNotInProgress(status: "completed"))"},
      {TurnLifecycleFailure::completedTurnNotTerminal("inProgress"), "completedTurnNotTerminal",
       R"(completedTurnNotTerminal(status: "inProgress"))"},
      {TurnLifecycleFailure::completedTurnMismatch(turn("A"), turn("B")), "completedTurnMismatch",
       R"(completedTurnMismatch(expected: "A", actual: "B"))"},
      {TurnLifecycleFailure::lifecycleRevisionExhausted(thread("thr_\"q\"")), "lifecycleRevisionExhausted",
       R"(lifecycleRevisionExhausted(thread: "thr_\"q\""))"},
      {TurnLifecycleFailure::runtimeGenerationUnavailable(), "runtimeGenerationUnavailable",
       "runtimeGenerationUnavailable"},
      {TurnLifecycleFailure::expectedParamsObject(), "expectedParamsObject", "expectedParamsObject"},
      {TurnLifecycleFailure::missingTurn(), "missingTurn", "missingTurn"},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(testCase.failure.code(), testCase.code);
    EXPECT_EQ(testCase.failure.plainText(), testCase.text);
    EXPECT_EQ(testCase.failure.qualifiedText(), "Wayfern.AgentRuntimeTurnLifecycleFailure." + testCase.text);
  }
}

TEST(TurnLifecycleFailure, EqualityComparesCaseAndPayload) {
  EXPECT_EQ(TurnLifecycleFailure::startedTurnNotInProgress("x"), TurnLifecycleFailure::startedTurnNotInProgress("x"));
  EXPECT_NE(TurnLifecycleFailure::startedTurnNotInProgress("x"), TurnLifecycleFailure::completedTurnNotTerminal("x"));
  EXPECT_NE(TurnLifecycleFailure::completedTurnMismatch(turn("A"), turn("B")),
            TurnLifecycleFailure::completedTurnMismatch(turn("B"), turn("A")));
  EXPECT_NE(TurnLifecycleFailure::expectedParamsObject(), TurnLifecycleFailure::missingTurn());
}

TEST(TurnLifecycleRevision, AdvancesByOneAndNeverWraps) {
  constexpr auto top = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(advanceTurnLifecycleRevision(0, thread("thr_1")), 1u);
  EXPECT_EQ(advanceTurnLifecycleRevision(top - 1, thread("thr_1")), top);

  const auto exhausted = advanceTurnLifecycleRevision(top, thread("thr_1"));
  ASSERT_FALSE(exhausted.has_value());
  EXPECT_EQ(exhausted.error(), TurnLifecycleFailure::lifecycleRevisionExhausted(thread("thr_1")));
}

}  // namespace
}  // namespace wayfern
