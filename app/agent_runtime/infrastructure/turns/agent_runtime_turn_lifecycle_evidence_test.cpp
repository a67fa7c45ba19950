#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_lifecycle_evidence.hpp"

#include <gtest/gtest.h>

#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_lifecycle_snapshot.hpp"

namespace wayfern {
namespace {

using Evidence = AgentRuntimeTurnLifecycleEvidence;

ThreadID thread(std::string_view text) { return ThreadID::initValidatingAppServerValue(text).value(); }
AgentTurnID turn(std::string_view text) { return AgentTurnID::initValidatingAppServerValue(text).value(); }

const AgentRuntimeGeneration kGeneration{foundation::Uuid::random()};

TEST(TurnLifecycleEvidence, CasesWithTheSamePayloadStayApart) {
  EXPECT_NE(Evidence::generationUnavailable(kGeneration), Evidence::deliveryLag(kGeneration));
  EXPECT_NE(Evidence::generationUnavailable(std::nullopt), Evidence::deliveryLag(std::nullopt));
  EXPECT_NE(Evidence::generationAvailable(kGeneration), Evidence::generationUnavailable(kGeneration));
  EXPECT_EQ(Evidence::deliveryLag(kGeneration), Evidence::deliveryLag(kGeneration));
}

TEST(TurnLifecycleEvidence, CompletionsDifferInAnyField) {
  const AgentRuntimeTurnCompletion completion{kGeneration, thread("thr_1"), turn("turn_1"),
                                              AgentRuntimeTurnTerminalStatus::failed, 4};
  auto otherStatus = completion;
  otherStatus.status = AgentRuntimeTurnTerminalStatus::interrupted;
  auto otherRevision = completion;
  otherRevision.lifecycleRevision = 5;

  EXPECT_EQ(Evidence::turnCompleted(completion), Evidence::turnCompleted(completion));
  EXPECT_NE(Evidence::turnCompleted(completion), Evidence::turnCompleted(otherStatus));
  EXPECT_NE(Evidence::turnCompleted(completion), Evidence::turnCompleted(otherRevision));
  EXPECT_NE(Evidence::turnStarted({kGeneration, thread("thr_1"), turn("turn_1"), 4}),
            Evidence::turnStarted({kGeneration, thread("thr_1"), turn("turn_2"), 4}));
}

TEST(TurnLifecycleSnapshot, AThreadWithoutRouteHasNothingPendingAndRevisionZero) {
  const auto snapshot = AgentRuntimeTurnLifecycleSnapshot::withoutRoute(kGeneration);
  EXPECT_EQ(snapshot.generation, kGeneration);
  EXPECT_EQ(snapshot.activeTurnID, std::nullopt);
  EXPECT_FALSE(snapshot.turnStartPending);
  EXPECT_EQ(snapshot.lastCompletion, std::nullopt);
  EXPECT_EQ(snapshot.lifecycleRevision, 0u);
  EXPECT_EQ(AgentRuntimeTurnLifecycleSnapshot::withoutRoute(std::nullopt).generation, std::nullopt);
}

}  // namespace
}  // namespace wayfern
