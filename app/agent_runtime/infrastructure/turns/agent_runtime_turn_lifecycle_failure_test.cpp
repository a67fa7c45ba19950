#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_lifecycle_failure.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_lifecycle_revision.hpp"

namespace wayfern {
namespace {

using Failure = AgentRuntimeTurnLifecycleFailure;

ThreadID thread(std::string_view text) { return ThreadID::initValidatingAppServerValue(text).value(); }
AgentTurnID turn(std::string_view text) { return AgentTurnID::initValidatingAppServerValue(text).value(); }

TEST(TurnLifecycleFailure, CodeIsTheCaseNameAndTextCarriesThePayload) {
  struct Case {
    Failure failure;
    std::string code;
    std::string text;
  };
  const std::vector<Case> cases{
      {Failure::threadMismatch(thread("thr_1"), thread("thr_2")), "threadMismatch",
       R"(threadMismatch(expected: "thr_1", actual: "thr_2"))"},
      {Failure::invalidTurnID({AgentTurnIDValidationFailure::Case::emptyAppServerValue, 0, 0}), "invalidTurnID",
       "invalidTurnID(Wayfern.AgentTurnIDValidationFailure.emptyAppServerValue)"},
      {Failure::startedTurnNotInProgress("completed"), "startedTurnNotInProgress",
       R"(startedTurnNotInProgress(status: "completed"))"},
      {Failure::completedTurnNotTerminal("inProgress"), "completedTurnNotTerminal",
       R"(completedTurnNotTerminal(status: "inProgress"))"},
      {Failure::completedTurnMismatch(turn("A"), turn("B")), "completedTurnMismatch",
       R"(completedTurnMismatch(expected: "A", actual: "B"))"},
      {Failure::lifecycleRevisionExhausted(thread("thr_\"q\"")), "lifecycleRevisionExhausted",
       R"(lifecycleRevisionExhausted(thread: "thr_\"q\""))"},
      {Failure::runtimeGenerationUnavailable(), "runtimeGenerationUnavailable", "runtimeGenerationUnavailable"},
      {Failure::expectedParamsObject(), "expectedParamsObject", "expectedParamsObject"},
      {Failure::missingTurn(), "missingTurn", "missingTurn"},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(testCase.failure.code(), testCase.code);
    EXPECT_EQ(testCase.failure.plainText(), testCase.text);
    EXPECT_EQ(testCase.failure.qualifiedText(), "Wayfern.AgentRuntimeTurnLifecycleFailure." + testCase.text);
  }
}

TEST(TurnLifecycleFailure, EqualityComparesCaseAndPayload) {
  EXPECT_EQ(Failure::startedTurnNotInProgress("x"), Failure::startedTurnNotInProgress("x"));
  EXPECT_NE(Failure::startedTurnNotInProgress("x"), Failure::completedTurnNotTerminal("x"));
  EXPECT_NE(Failure::completedTurnMismatch(turn("A"), turn("B")), Failure::completedTurnMismatch(turn("B"), turn("A")));
  EXPECT_NE(Failure::expectedParamsObject(), Failure::missingTurn());
}

TEST(TurnLifecycleRevision, AdvancesByOneAndNeverWraps) {
  constexpr auto top = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(advanceTurnLifecycleRevision(0, thread("thr_1")), 1u);
  EXPECT_EQ(advanceTurnLifecycleRevision(top - 1, thread("thr_1")), top);

  const auto exhausted = advanceTurnLifecycleRevision(top, thread("thr_1"));
  ASSERT_FALSE(exhausted.has_value());
  EXPECT_EQ(exhausted.error(), Failure::lifecycleRevisionExhausted(thread("thr_1")));
}

}  // namespace
}  // namespace wayfern
