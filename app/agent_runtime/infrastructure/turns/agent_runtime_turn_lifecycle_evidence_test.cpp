#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_lifecycle_evidence.hpp"

#include <gtest/gtest.h>

#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_lifecycle_snapshot.hpp"
#include "app/shared_values/testing/model_test_values.hpp"

namespace wayfern {
namespace {

using LifecycleEvidence = AgentRuntimeTurnLifecycleEvidence;

using testing::thread;
using testing::turn;

using testing::kGeneration;

TEST(TurnLifecycleEvidence, CasesWithTheSamePayloadStayApart) {
  EXPECT_NE(LifecycleEvidence::generationUnavailable(kGeneration), LifecycleEvidence::deliveryLag(kGeneration));
  EXPECT_NE(LifecycleEvidence::generationUnavailable(std::nullopt), LifecycleEvidence::deliveryLag(std::nullopt));
  EXPECT_NE(LifecycleEvidence::generationAvailable(kGeneration), LifecycleEvidence::generationUnavailable(kGeneration));
  EXPECT_EQ(LifecycleEvidence::deliveryLag(kGeneration), LifecycleEvidence::deliveryLag(kGeneration));
}

TEST(TurnLifecycleEvidence, CompletionsDifferInAnyField) {
  const AgentRuntimeTurnCompletion completion{kGeneration, thread("thr_1"), turn("turn_1"),
                                              AgentRuntimeTurnTerminalStatus::failed, 4};
  auto otherStatus = completion;
  otherStatus.status = AgentRuntimeTurnTerminalStatus::interrupted;
  auto otherRevision = completion;
  otherRevision.lifecycleRevision = 5;

  EXPECT_EQ(LifecycleEvidence::turnCompleted(completion), LifecycleEvidence::turnCompleted(completion));
  EXPECT_NE(LifecycleEvidence::turnCompleted(completion), LifecycleEvidence::turnCompleted(otherStatus));
  EXPECT_NE(LifecycleEvidence::turnCompleted(completion), LifecycleEvidence::turnCompleted(otherRevision));
  EXPECT_NE(LifecycleEvidence::turnStarted({kGeneration, thread("thr_1"), turn("turn_1"), 4}),
            LifecycleEvidence::turnStarted({kGeneration, thread("thr_1"), turn("turn_2"), 4}));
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
