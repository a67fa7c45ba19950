#include "app/agent_runtime/infrastructure/delivery/agent_runtime_thread_unsubscribe_failure.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

constexpr auto kUnsubscribe = AgentRuntimeMethod::threadUnsubscribe;

TEST(ThreadUnsubscribeFailure, MayHaveExecutedOnlyAfterAWaitOrAnUnknownTransportOutcome) {
  const auto disconnected =
      VadedClientFailure::disconnected(VadedClientDisconnectReason::standardOutputClosed());
  const struct {
    const char* name;
    AgentRuntimeThreadUnsubscribeFailure failure;
    bool mayHaveExecuted;
  } cases[] = {
      {"invalid response", AgentRuntimeThreadUnsubscribeFailure::invalidResponse(), false},
      {"deadline after send",
       AgentRuntimeThreadUnsubscribeFailure::request(AgentRuntimeBusFailure::deadlineExceeded(kUnsubscribe, true)),
       true},
      {"deadline before send",
       AgentRuntimeThreadUnsubscribeFailure::request(AgentRuntimeBusFailure::deadlineExceeded(kUnsubscribe, false)),
       false},
      {"cancelled after send",
       AgentRuntimeThreadUnsubscribeFailure::request(AgentRuntimeBusFailure::localWaitCancelled(kUnsubscribe, true)),
       true},
      {"unexpected outcome",
       AgentRuntimeThreadUnsubscribeFailure::request(
           AgentRuntimeBusFailure::unexpectedRequestFailure(kUnsubscribe, true)),
       true},
      {"disconnected",
       AgentRuntimeThreadUnsubscribeFailure::request(AgentRuntimeBusFailure::fromClientFailure(kUnsubscribe, disconnected)),
       true},
      {"not connected",
       AgentRuntimeThreadUnsubscribeFailure::request(
           AgentRuntimeBusFailure::fromClientFailure(kUnsubscribe, VadedClientFailure::notConnected())),
       false},
      {"queue full",
       AgentRuntimeThreadUnsubscribeFailure::request(AgentRuntimeBusFailure::commandQueueFull(kUnsubscribe, 128)),
       false},
      // A reply failure never answers an unsubscribe: its flag does not count here.
      {"reply deadline",
       AgentRuntimeThreadUnsubscribeFailure::request(AgentRuntimeBusFailure::serverRequestReplyDeadlineExceeded(
           AgentRuntimeServerRequestMethod::toolUserInput, true)),
       false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    EXPECT_EQ(testCase.failure.requestMayHaveExecuted(), testCase.mayHaveExecuted);
  }
}

TEST(ThreadUnsubscribeFailure, ComparesByCaseAndCarriedFailure) {
  const auto request = [](bool mayHaveExecuted) {
    return AgentRuntimeThreadUnsubscribeFailure::request(
        AgentRuntimeBusFailure::deadlineExceeded(kUnsubscribe, mayHaveExecuted));
  };
  EXPECT_EQ(request(true), request(true));
  EXPECT_NE(request(true), request(false));
  EXPECT_NE(request(false), AgentRuntimeThreadUnsubscribeFailure::invalidResponse());
  EXPECT_EQ(request(true).kind(), AgentRuntimeThreadUnsubscribeFailure::Case::request);
}

}  // namespace
}  // namespace wayfern
