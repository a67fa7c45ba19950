#include "app/agent_runtime/infrastructure/bus_failure/agent_runtime_bus_failure.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wayfern {
namespace {

using Failure = AgentRuntimeBusFailure;
constexpr auto kTurnStart = AgentRuntimeMethod::turnStart;
constexpr auto kApproval = AgentRuntimeServerRequestMethod::commandExecutionApproval;

ThreadID thread(const char* text) { return *ThreadID::initValidatingAppServerValue(text); }

const VadedClientFailure kDisconnected =
    VadedClientFailure::disconnected(VadedClientDisconnectReason::processExited(9));
const VadedClientFailure kProtocolFailure =
    VadedClientFailure::protocolFailure(VadedProtocolFailure::maximumDepthExceeded(64));

TEST(BusFailure, EveryCaseHasItsCodeAndTellsWhetherTheRequestMayHaveRun) {
  const AgentRuntimeThreadStartReceipt receipt{thread("t"), VadedJSONObject{{"thread", VadedJSONObject{}}}};
  const struct {
    Failure failure;
    std::string code;
    bool mayHaveExecuted;
  } cases[] = {
      {Failure::corvaneAccountsUnavailable(CorvaneAccountCompositionFailure::environmentConfigurationMissing()),
       "corvaneAccountUnavailable", false},
      {Failure::credentialSynchronizationFailed("relayRejected"), "corvaneAccountUnavailable", false},
      {Failure::credentialSynchronizationFailed(""), "corvaneAccountUnavailable", false},
      {Failure::credentialSuperseded(CorvaneCredentialEpoch{3}, CorvaneCredentialEpoch{4}), "credentialSuperseded",
       false},
      {Failure::deliveryChannelUnknown(AgentRuntimeDeliveryChannelID{foundation::Uuid::random()}),
       "deliveryChannelUnknown", false},
      {Failure::invalidPayload(kTurnStart, AgentRuntimePayloadFailure::byteLimitExceeded(16'777'216, 16'777'217)),
       "invalidPayload", false},
      {Failure::modelServicePersistenceAfterThreadCreated(AgentRuntimeMethod::threadStart, receipt, "vodidud",
                                                          ConversationModelServiceFailure::serviceConflict),
       "conversationModelServicePersistenceFailed", false},
      {Failure::commandQueueFull(kTurnStart, 128), "commandQueueFull", false},
      {Failure::turnStartAlreadyPending(thread("t")), "turnStartAlreadyPending", false},
      {Failure::deadlineExceeded(kTurnStart, true), "deadlineExceededOutcomeUnknown", true},
      {Failure::deadlineExceeded(kTurnStart, false), "deadlineExceeded", false},
      {Failure::localWaitCancelled(kTurnStart, true), "localWaitCancelledOutcomeUnknown", true},
      {Failure::localWaitCancelled(kTurnStart, false), "localWaitCancelled", false},
      {Failure::transport(kTurnStart, kDisconnected, true), "transportOutcomeUnknown", true},
      {Failure::transport(kTurnStart, kProtocolFailure, false), "transport", false},
      {Failure::serverError(kTurnStart, VadedRequestID::integer(1), -32600, "bad", std::nullopt),
       "serverError.-32600", false},
      {Failure::serverError(kTurnStart, VadedRequestID::integer(1), 0, "", VadedJSONValue()), "serverError.0", false},
      {Failure::serverError(kTurnStart, VadedRequestID::string("x"), 42, "m", std::nullopt), "serverError.42", false},
      {Failure::serverRequestNotPending(VadedRequestID::integer(2)), "serverRequestNotPending", false},
      {Failure::serverRequestIdentityMismatch(VadedRequestID::integer(2)), "serverRequestIdentityMismatch", false},
      {Failure::serverRequestReplyEncodingFailed(kApproval), "serverRequestReplyEncodingFailed", false},
      {Failure::serverRequestReplyByteLimitExceeded(kApproval, 16'777'216, 20'000'000),
       "serverRequestReplyByteLimitExceeded", false},
      // These three keep one code whatever the flag, and still report the flag.
      {Failure::serverRequestReplyDeadlineExceeded(kApproval, true), "serverRequestReplyDeadlineExceeded", true},
      {Failure::serverRequestReplyDeadlineExceeded(kApproval, false), "serverRequestReplyDeadlineExceeded", false},
      {Failure::serverRequestReplyCancelled(kApproval, true), "serverRequestReplyCancelled", true},
      {Failure::serverRequestReplyCancelled(kApproval, false), "serverRequestReplyCancelled", false},
      {Failure::unexpectedRequestFailure(kTurnStart, true), "unexpectedRequestFailure", true},
      {Failure::unexpectedRequestFailure(kTurnStart, false), "unexpectedRequestFailure", false},
      {Failure::serverRequestReplyTransport(kApproval, kDisconnected, true),
       "serverRequestReplyTransportOutcomeUnknown", true},
      {Failure::serverRequestReplyTransport(kApproval, kProtocolFailure, false), "serverRequestReplyTransport", false},
      {Failure::runtimeUnavailable(), "runtimeUnavailable", false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.code);
    EXPECT_EQ(testCase.failure.diagnosticCode(), testCase.code);
    EXPECT_EQ(testCase.failure.requestMayHaveExecuted(), testCase.mayHaveExecuted);
  }
}

TEST(BusFailure, ClientFailuresMapByWhetherTheRequestMayHaveReachedTheRuntime) {
  const auto id = VadedRequestID::integer(7);
  const VadedJSONValue data = VadedJSONObject{{"detail", "x"}};
  const struct {
    const char* name;
    VadedClientFailure client;
    Failure expected;
  } cases[] = {
      {"relay control, account request may have run", VadedClientFailure::relayControlFailed("prepareFailed", true),
       Failure::transport(kTurnStart, VadedClientFailure::relayControlFailed("prepareFailed", true), true)},
      {"relay control, account request not run", VadedClientFailure::relayControlFailed("prepareFailed", false),
       Failure::transport(kTurnStart, VadedClientFailure::relayControlFailed("prepareFailed", false), false)},
      {"pending capacity", VadedClientFailure::pendingRequestCapacityExceeded(4096),
       Failure::transport(kTurnStart, VadedClientFailure::pendingRequestCapacityExceeded(4096), false)},
      {"cancelled after write", VadedClientFailure::requestCancelled(id, true),
       Failure::localWaitCancelled(kTurnStart, true)},
      {"cancelled before write", VadedClientFailure::requestCancelled(id, false),
       Failure::localWaitCancelled(kTurnStart, false)},
      {"write failed", VadedClientFailure::standardInputWriteFailed(32),
       Failure::transport(kTurnStart, VadedClientFailure::standardInputWriteFailed(32), true)},
      {"server error", VadedClientFailure::serverError(id, -32603, "internal", data),
       Failure::serverError(kTurnStart, id, -32603, "internal", data)},
      {"response decoding",
       VadedClientFailure::responseDecodingFailed("turn/start", VadedProtocolFailure::maximumNodeCountExceeded(100000)),
       Failure::transport(kTurnStart,
                          VadedClientFailure::responseDecodingFailed(
                              "turn/start", VadedProtocolFailure::maximumNodeCountExceeded(100000)),
                          true)},
      {"disconnected", kDisconnected, Failure::transport(kTurnStart, kDisconnected, true)},
      {"protocol failure", kProtocolFailure, Failure::transport(kTurnStart, kProtocolFailure, false)},
      {"not connected", VadedClientFailure::notConnected(),
       Failure::transport(kTurnStart, VadedClientFailure::notConnected(), false)},
      {"identifiers exhausted", VadedClientFailure::requestIdentifierExhausted(),
       Failure::transport(kTurnStart, VadedClientFailure::requestIdentifierExhausted(), false)},
      {"consumer already waiting", VadedClientFailure::eventConsumerAlreadyWaiting(),
       Failure::transport(kTurnStart, VadedClientFailure::eventConsumerAlreadyWaiting(), false)},
      {"event receive cancelled", VadedClientFailure::eventReceiveCancelled(),
       Failure::transport(kTurnStart, VadedClientFailure::eventReceiveCancelled(), false)},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    EXPECT_EQ(Failure::fromClientFailure(kTurnStart, testCase.client), testCase.expected);
  }
}

TEST(BusFailure, GateRefusalsHappenBeforeSendingSoNothingMayHaveRun) {
  EXPECT_EQ(Failure::fromCommandGateFailure(kTurnStart, AgentRuntimeCommandGateFailure::queueFull(128)),
            Failure::commandQueueFull(kTurnStart, 128));
  EXPECT_EQ(Failure::fromCommandGateFailure(kTurnStart, AgentRuntimeCommandGateFailure::deadlineExceededBeforeSend()),
            Failure::deadlineExceeded(kTurnStart, false));
  EXPECT_EQ(Failure::fromCommandGateFailure(kTurnStart, AgentRuntimeCommandGateFailure::cancelledBeforeSend()),
            Failure::localWaitCancelled(kTurnStart, false));
}

TEST(BusFailure, EqualityComparesCaseAndEveryPayloadValue) {
  EXPECT_EQ(Failure::deadlineExceeded(kTurnStart, true), Failure::deadlineExceeded(kTurnStart, true));
  EXPECT_NE(Failure::deadlineExceeded(kTurnStart, true), Failure::localWaitCancelled(kTurnStart, true));
  EXPECT_NE(Failure::deadlineExceeded(kTurnStart, true), Failure::unexpectedRequestFailure(kTurnStart, true));
  EXPECT_NE(Failure::deadlineExceeded(kTurnStart, true), Failure::deadlineExceeded(AgentRuntimeMethod::turnSteer, true));
  EXPECT_NE(Failure::serverRequestNotPending(VadedRequestID::integer(1)),
            Failure::serverRequestIdentityMismatch(VadedRequestID::integer(1)));
  EXPECT_NE(Failure::serverRequestNotPending(VadedRequestID::integer(1)),
            Failure::serverRequestNotPending(VadedRequestID::string("1")));
  // An absent error payload differs from a present JSON null.
  EXPECT_NE(Failure::serverError(kTurnStart, VadedRequestID::integer(1), 1, "m", std::nullopt),
            Failure::serverError(kTurnStart, VadedRequestID::integer(1), 1, "m", VadedJSONValue()));
  EXPECT_NE(Failure::credentialSuperseded(CorvaneCredentialEpoch{1}, CorvaneCredentialEpoch{2}),
            Failure::credentialSuperseded(CorvaneCredentialEpoch{2}, CorvaneCredentialEpoch{1}));
}

}  // namespace
}  // namespace wayfern
