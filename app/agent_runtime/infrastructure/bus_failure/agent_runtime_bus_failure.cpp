#include "app/agent_runtime/infrastructure/bus_failure/agent_runtime_bus_failure.hpp"

#include "app/agent_runtime/infrastructure/bus_failure/corvane_account_sign_in_requirement.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(AgentRuntimeBusFailure, AGENT_RUNTIME_BUS_FAILURE_CASES);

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
