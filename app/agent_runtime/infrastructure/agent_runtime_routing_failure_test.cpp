#include "app/agent_runtime/infrastructure/agent_runtime_routing_failure.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

ThreadID thread(const char* text) { return *ThreadID::initValidatingAppServerValue(text); }

TEST(RoutingFailure, HasItsCaseNameAsCodeAndConcernsOnlyTheRequest) {
  const VadedClientFailure writeFailed = VadedClientFailure::standardInputWriteFailed(32);
  const struct {
    AgentRuntimeRoutingFailure failure;
    const char* code;
  } cases[] = {
      {AgentRuntimeRoutingFailure::emptyThreadIdentifier("turn/started"), "emptyThreadIdentifier"},
      {AgentRuntimeRoutingFailure::duplicateServerRequestID(VadedRequestID::integer(4)), "duplicateServerRequestID"},
      {AgentRuntimeRoutingFailure::serverRequestRejectionFailed(VadedRequestID::string("r"), writeFailed),
       "serverRequestRejectionFailed"},
      {AgentRuntimeRoutingFailure::serverRequestAutoDeclineFailed(VadedRequestID::integer(5), writeFailed),
       "serverRequestAutoDeclineFailed"},
      {AgentRuntimeRoutingFailure::serverRequestResolvedThreadMismatch(VadedRequestID::integer(6), thread("a"),
                                                                       thread("b")),
       "serverRequestResolvedThreadMismatch"},
      {AgentRuntimeRoutingFailure::invalidServerRequestResolvedNotification(),
       "invalidServerRequestResolvedNotification"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.code);
    EXPECT_EQ(testCase.failure.diagnosticCode(), testCase.code);
    EXPECT_FALSE(testCase.failure.affectsThread());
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
