#include "app/agent_runtime/infrastructure/delivery/agent_runtime_routing_failure.hpp"

#include <gtest/gtest.h>

#include "app/shared_values/testing/model_test_values.hpp"

namespace wayfern {
namespace {

using testing::thread;

TEST(RoutingFailure, HasItsCaseNameAsCodeAndItsImpact) {
  const VadedClientFailure writeFailed = VadedClientFailure::standardInputWriteFailed(32);
  const struct {
    AgentRuntimeRoutingFailure failure;
    const char* code;
    bool affectsThread;
  } cases[] = {
      {AgentRuntimeRoutingFailure::emptyThreadIdentifier("turn/started"), "emptyThreadIdentifier", false},
      {AgentRuntimeRoutingFailure::invalidServerRequestIdentity(
           VadedRequestID::integer(3), AgentRuntimeServerRequestIdentityFailure::unsupportedMethod("item/unknown")),
       "invalidServerRequestIdentity", false},
      {AgentRuntimeRoutingFailure::duplicateServerRequestID(VadedRequestID::integer(4)), "duplicateServerRequestID",
       false},
      {AgentRuntimeRoutingFailure::serverRequestRejectionFailed(VadedRequestID::string("r"), writeFailed),
       "serverRequestRejectionFailed", false},
      {AgentRuntimeRoutingFailure::serverRequestAutoDeclineFailed(VadedRequestID::integer(5), writeFailed),
       "serverRequestAutoDeclineFailed", false},
      {AgentRuntimeRoutingFailure::threadUnsubscribeFailed(AgentRuntimeThreadUnsubscribeFailure::invalidResponse()),
       "threadUnsubscribeFailed", true},
      {AgentRuntimeRoutingFailure::threadUnsubscribeFailed(AgentRuntimeThreadUnsubscribeFailure::request(
           AgentRuntimeBusFailure::deadlineExceeded(AgentRuntimeMethod::threadUnsubscribe, true))),
       "threadUnsubscribeFailed", true},
      {AgentRuntimeRoutingFailure::threadUnsubscribeFailed(AgentRuntimeThreadUnsubscribeFailure::request(
           AgentRuntimeBusFailure::deadlineExceeded(AgentRuntimeMethod::threadUnsubscribe, false))),
       "threadUnsubscribeFailed", false},
      {AgentRuntimeRoutingFailure::threadUnsubscribeFailed(
           AgentRuntimeThreadUnsubscribeFailure::request(AgentRuntimeBusFailure::serverError(
               AgentRuntimeMethod::threadUnsubscribe, VadedRequestID::integer(9), -32603, "internal", std::nullopt))),
       "threadUnsubscribeFailed", false},
      {AgentRuntimeRoutingFailure::invalidTurnLifecycle(
           "turn/completed", AgentRuntimeTurnLifecycleFailure::completedTurnNotTerminal("inProgress")),
       "invalidTurnLifecycle", true},
      {AgentRuntimeRoutingFailure::serverRequestResolvedThreadMismatch(VadedRequestID::integer(6), thread("a"),
                                                                       thread("b")),
       "serverRequestResolvedThreadMismatch", false},
      {AgentRuntimeRoutingFailure::invalidServerRequestResolvedNotification(),
       "invalidServerRequestResolvedNotification", false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.code);
    EXPECT_EQ(testCase.failure.diagnosticCode(), testCase.code);
    EXPECT_EQ(testCase.failure.affectsThread(), testCase.affectsThread);
  }
}

TEST(RoutingFailure, CasesSharingAPayloadShapeStayApart) {
  const VadedClientFailure writeFailed = VadedClientFailure::standardInputWriteFailed(32);
  const auto id = VadedRequestID::integer(5);
  EXPECT_NE(AgentRuntimeRoutingFailure::serverRequestRejectionFailed(id, writeFailed),
            AgentRuntimeRoutingFailure::serverRequestAutoDeclineFailed(id, writeFailed));
  EXPECT_NE(AgentRuntimeRoutingFailure::serverRequestResolvedThreadMismatch(id, thread("a"), thread("b")),
            AgentRuntimeRoutingFailure::serverRequestResolvedThreadMismatch(id, thread("b"), thread("a")));
}

}  // namespace
}  // namespace wayfern
