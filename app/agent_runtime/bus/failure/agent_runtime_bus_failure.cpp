#include "app/agent_runtime/bus/failure/agent_runtime_bus_failure.hpp"

#include "app/agent_runtime/bus/failure/corvane_account_sign_in_requirement.hpp"

namespace wayfern {

FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(AgentRuntimeBusFailure, Payload);

AgentRuntimeBusFailure::AgentRuntimeBusFailure(Case kind, Payload payload)
    : kind_(kind), payload_(std::move(payload)) {}

AgentRuntimeBusFailure AgentRuntimeBusFailure::corvaneAccountsUnavailable(CorvaneAccountCompositionFailure failure) {
  return {Case::corvaneAccountsUnavailable, std::move(failure)};
}
AgentRuntimeBusFailure AgentRuntimeBusFailure::corvaneAccount(CorvaneAccountServiceFailure failure) {
  return {Case::corvaneAccount, std::move(failure)};
}
AgentRuntimeBusFailure AgentRuntimeBusFailure::credentialSynchronizationFailed(std::string code) {
  return {Case::credentialSynchronizationFailed, CredentialSynchronization{std::move(code)}};
}
AgentRuntimeBusFailure AgentRuntimeBusFailure::credentialSuperseded(CorvaneCredentialEpoch requested,
                                                                    CorvaneCredentialEpoch current) {
  return {Case::credentialSuperseded, CredentialEpochs{requested, current}};
}
AgentRuntimeBusFailure AgentRuntimeBusFailure::deliveryChannelUnknown(AgentRuntimeDeliveryChannelID channel) {
  return {Case::deliveryChannelUnknown, channel};
}
AgentRuntimeBusFailure AgentRuntimeBusFailure::invalidPayload(AgentRuntimeMethod method,
                                                              AgentRuntimePayloadFailure failure) {
  return {Case::invalidPayload, InvalidPayload{method, std::move(failure)}};
}
AgentRuntimeBusFailure AgentRuntimeBusFailure::modelServicePersistenceAfterThreadCreated(
    AgentRuntimeMethod method, AgentRuntimeThreadStartReceipt receipt, std::string service,
    ConversationModelServiceFailure failure) {
  return {Case::modelServicePersistenceAfterThreadCreated,
          ModelServicePersistence{method, std::move(receipt), std::move(service), failure}};
}
AgentRuntimeBusFailure AgentRuntimeBusFailure::commandQueueFull(AgentRuntimeMethod method, std::int64_t limit) {
  return {Case::commandQueueFull, QueueLimit{method, limit}};
}
AgentRuntimeBusFailure AgentRuntimeBusFailure::turnStartAlreadyPending(ThreadID threadID) {
  return {Case::turnStartAlreadyPending, std::move(threadID)};
}
AgentRuntimeBusFailure AgentRuntimeBusFailure::deadlineExceeded(AgentRuntimeMethod method,
                                                                bool requestMayHaveExecuted) {
  return {Case::deadlineExceeded, RequestOutcome{method, requestMayHaveExecuted}};
}
AgentRuntimeBusFailure AgentRuntimeBusFailure::localWaitCancelled(AgentRuntimeMethod method,
                                                                  bool requestMayHaveExecuted) {
  return {Case::localWaitCancelled, RequestOutcome{method, requestMayHaveExecuted}};
}
AgentRuntimeBusFailure AgentRuntimeBusFailure::transport(AgentRuntimeMethod method, VadedClientFailure failure,
                                                         bool outcomeUnknown) {
  return {Case::transport, Transport{method, std::move(failure), outcomeUnknown}};
}
AgentRuntimeBusFailure AgentRuntimeBusFailure::serverError(AgentRuntimeMethod method, VadedRequestID requestID,
                                                           std::int64_t code, std::string message,
                                                           std::optional<VadedJSONValue> data) {
  return {Case::serverError, ServerError{method, std::move(requestID), code, std::move(message), std::move(data)}};
}
AgentRuntimeBusFailure AgentRuntimeBusFailure::serverRequestNotPending(VadedRequestID id) {
  return {Case::serverRequestNotPending, std::move(id)};
}
AgentRuntimeBusFailure AgentRuntimeBusFailure::serverRequestIdentityMismatch(VadedRequestID id) {
  return {Case::serverRequestIdentityMismatch, std::move(id)};
}
AgentRuntimeBusFailure AgentRuntimeBusFailure::serverRequestReplyEncodingFailed(
    AgentRuntimeServerRequestMethod method) {
  return {Case::serverRequestReplyEncodingFailed, method};
}
AgentRuntimeBusFailure AgentRuntimeBusFailure::serverRequestReplyByteLimitExceeded(
    AgentRuntimeServerRequestMethod method, std::int64_t limit, std::int64_t actual) {
  return {Case::serverRequestReplyByteLimitExceeded, ReplyByteLimit{method, limit, actual}};
}
AgentRuntimeBusFailure AgentRuntimeBusFailure::serverRequestReplyDeadlineExceeded(
    AgentRuntimeServerRequestMethod method, bool requestMayHaveExecuted) {
  return {Case::serverRequestReplyDeadlineExceeded, ReplyOutcome{method, requestMayHaveExecuted}};
}
AgentRuntimeBusFailure AgentRuntimeBusFailure::serverRequestReplyCancelled(AgentRuntimeServerRequestMethod method,
                                                                           bool requestMayHaveExecuted) {
  return {Case::serverRequestReplyCancelled, ReplyOutcome{method, requestMayHaveExecuted}};
}
AgentRuntimeBusFailure AgentRuntimeBusFailure::serverRequestReplyTransport(AgentRuntimeServerRequestMethod method,
                                                                           VadedClientFailure failure,
                                                                           bool outcomeUnknown) {
  return {Case::serverRequestReplyTransport, ReplyTransport{method, std::move(failure), outcomeUnknown}};
}
AgentRuntimeBusFailure AgentRuntimeBusFailure::unexpectedRequestFailure(AgentRuntimeMethod method,
                                                                        bool requestMayHaveExecuted) {
  return {Case::unexpectedRequestFailure, RequestOutcome{method, requestMayHaveExecuted}};
}
AgentRuntimeBusFailure AgentRuntimeBusFailure::runtimeUnavailable() { return {Case::runtimeUnavailable}; }

AgentRuntimeBusFailure AgentRuntimeBusFailure::fromCommandGateFailure(AgentRuntimeMethod method,
                                                                      const AgentRuntimeCommandGateFailure& failure) {
  switch (failure.kind()) {
    case AgentRuntimeCommandGateFailure::Case::queueFull: return commandQueueFull(method, failure.limit());
    case AgentRuntimeCommandGateFailure::Case::deadlineExceededBeforeSend: return deadlineExceeded(method, false);
    case AgentRuntimeCommandGateFailure::Case::cancelledBeforeSend: return localWaitCancelled(method, false);
  }
  return localWaitCancelled(method, false);
}

AgentRuntimeBusFailure AgentRuntimeBusFailure::fromClientFailure(AgentRuntimeMethod method,
                                                                 VadedClientFailure failure) {
  using ClientCase = VadedClientFailure::Case;
  switch (failure.kind()) {
    case ClientCase::relayControlFailed: {
      const bool mayHaveExecuted =
          std::get<VadedClientFailure::RelayControl>(failure.payload()).accountRequestMayHaveExecuted;
      return transport(method, std::move(failure), mayHaveExecuted);
    }
    case ClientCase::requestCancelled:
      return localWaitCancelled(
          method, std::get<VadedClientFailure::RequestCancellation>(failure.payload()).requestMayHaveExecuted);
    case ClientCase::serverError: {
      auto error = std::get<VadedClientFailure::ServerError>(failure.payload());
      return serverError(method, std::move(error.id), error.code, std::move(error.message), std::move(error.data));
    }
    // Each of these leaves the request line possibly written, or a response unread.
    case ClientCase::standardInputWriteFailed:
    case ClientCase::responseDecodingFailed:
    case ClientCase::disconnected:
      return transport(method, std::move(failure), true);
    case ClientCase::pendingRequestCapacityExceeded:
    case ClientCase::protocolFailure:
    case ClientCase::notConnected:
    case ClientCase::requestIdentifierExhausted:
    case ClientCase::eventConsumerAlreadyWaiting:
    case ClientCase::eventReceiveCancelled:
      return transport(method, std::move(failure), false);
  }
  return transport(method, std::move(failure), true);
}

std::string AgentRuntimeBusFailure::diagnosticCode() const {
  std::string name(foundation::caseName(kind_));
  const auto withOutcome = [&name](bool unknown) { return unknown ? name + "OutcomeUnknown" : name; };
  switch (kind_) {
    case Case::corvaneAccountsUnavailable: return "corvaneAccountUnavailable";
    case Case::corvaneAccount:
      return requiresCorvaneSignIn(std::get<CorvaneAccountServiceFailure>(payload_)) ? "corvaneAuthenticationRequired"
                                                                                      : "corvaneAccountUnavailable";
    case Case::credentialSynchronizationFailed: return "corvaneAccountUnavailable";
    case Case::modelServicePersistenceAfterThreadCreated: return "conversationModelServicePersistenceFailed";
    case Case::deadlineExceeded:
    case Case::localWaitCancelled: return withOutcome(std::get<RequestOutcome>(payload_).requestMayHaveExecuted);
    case Case::transport: return withOutcome(std::get<Transport>(payload_).outcomeUnknown);
    case Case::serverError: return name + "." + std::to_string(std::get<ServerError>(payload_).code);
    case Case::serverRequestReplyTransport: return withOutcome(std::get<ReplyTransport>(payload_).outcomeUnknown);
    default: return name;  // every other case's code is its name
  }
}

bool AgentRuntimeBusFailure::requestMayHaveExecuted() const {
  switch (kind_) {
    case Case::deadlineExceeded:
    case Case::localWaitCancelled:
    case Case::unexpectedRequestFailure: return std::get<RequestOutcome>(payload_).requestMayHaveExecuted;
    case Case::serverRequestReplyDeadlineExceeded:
    case Case::serverRequestReplyCancelled: return std::get<ReplyOutcome>(payload_).requestMayHaveExecuted;
    case Case::transport: return std::get<Transport>(payload_).outcomeUnknown;
    case Case::serverRequestReplyTransport: return std::get<ReplyTransport>(payload_).outcomeUnknown;
    default: return false;
  }
}

}  // namespace wayfern
