#include "app/agent_runtime/infrastructure/bus_failure/agent_runtime_bus_failure_words.hpp"

#include "foundation/text/failure_text.hpp"

namespace wayfern {
namespace {

using Case = AgentRuntimeBusFailure::Case;

template <class Method>
std::string quoted(Method method) {
  return foundation::quotedText(wireName(method));
}

std::string mayHaveRun(bool mayHaveRun) { return mayHaveRun ? "; it may have run all the same" : ""; }

template <class Payload>
const Payload& payloadOf(const AgentRuntimeBusFailure& failure) {
  return std::get<Payload>(failure.payload());
}

}  // namespace

std::string agentRuntimeBusFailureWords(const AgentRuntimeBusFailure& failure) {
  using Failure = AgentRuntimeBusFailure;
  switch (failure.kind()) {
    case Case::corvaneAccountsUnavailable:
      return "the accounts are not available";
    case Case::corvaneAccount:
      return "the account could not be used";
    case Case::credentialSynchronizationFailed:
      return "the sign-in could not be handed to the agent runtime (" +
             payloadOf<Failure::CredentialSynchronization>(failure).code + ")";
    case Case::credentialSuperseded:
      return "the sign-in changed while the request was under way";
    case Case::deliveryChannelUnknown:
      return "its answer had nowhere to go: the connection it was meant for has ended";
    case Case::invalidPayload: {
      const auto& invalid = payloadOf<Failure::InvalidPayload>(failure);
      return quoted(invalid.method) + " was not sent: its parameters are not acceptable (" +
             std::string(foundation::caseName(invalid.failure.kind())) + ")";
    }
    case Case::modelServicePersistenceAfterThreadCreated:
      return "the thread was made, but its model service could not be kept";
    case Case::commandQueueFull: {
      const auto& queue = payloadOf<Failure::QueueLimit>(failure);
      return quoted(queue.method) + " was not sent: " + std::to_string(queue.limit) + " requests are already waiting";
    }
    case Case::turnStartAlreadyPending:
      return "a turn of the thread is already starting";
    case Case::deadlineExceeded: {
      const auto& outcome = payloadOf<Failure::RequestOutcome>(failure);
      return "no answer to " + quoted(outcome.method) + " came in time" + mayHaveRun(outcome.requestMayHaveExecuted);
    }
    case Case::localWaitCancelled: {
      const auto& outcome = payloadOf<Failure::RequestOutcome>(failure);
      return "the wait for the answer to " + quoted(outcome.method) + " was cancelled" +
             mayHaveRun(outcome.requestMayHaveExecuted);
    }
    case Case::transport: {
      const auto& transport = payloadOf<Failure::Transport>(failure);
      return "the connection to the agent runtime failed during " + quoted(transport.method) +
             mayHaveRun(transport.outcomeUnknown);
    }
    case Case::serverError: {
      const auto& error = payloadOf<Failure::ServerError>(failure);
      return "the agent runtime refused " + quoted(error.method) + " with error " + std::to_string(error.code) + ": " +
             foundation::quotedText(error.message);
    }
    case Case::serverRequestNotPending:
    case Case::serverRequestIdentityMismatch:
      return "the agent runtime's request to answer is no longer waiting";
    case Case::serverRequestReplyEncodingFailed:
      return "the reply to the agent runtime's " + quoted(payloadOf<AgentRuntimeServerRequestMethod>(failure)) +
             " could not be written";
    case Case::serverRequestReplyByteLimitExceeded: {
      const auto& limit = payloadOf<Failure::ReplyByteLimit>(failure);
      return "the reply to the agent runtime's " + quoted(limit.method) + " is " + std::to_string(limit.actual) +
             " bytes, more than the " + std::to_string(limit.limit) + " it takes";
    }
    case Case::serverRequestReplyDeadlineExceeded: {
      const auto& outcome = payloadOf<Failure::ReplyOutcome>(failure);
      return "the reply to the agent runtime's " + quoted(outcome.method) + " was not delivered in time" +
             mayHaveRun(outcome.requestMayHaveExecuted);
    }
    case Case::serverRequestReplyCancelled: {
      const auto& outcome = payloadOf<Failure::ReplyOutcome>(failure);
      return "the reply to the agent runtime's " + quoted(outcome.method) + " was cancelled" +
             mayHaveRun(outcome.requestMayHaveExecuted);
    }
    case Case::serverRequestReplyTransport: {
      const auto& transport = payloadOf<Failure::ReplyTransport>(failure);
      return "the connection to the agent runtime failed during the reply to its " + quoted(transport.method) +
             mayHaveRun(transport.outcomeUnknown);
    }
    case Case::unexpectedRequestFailure: {
      const auto& outcome = payloadOf<Failure::RequestOutcome>(failure);
      return quoted(outcome.method) + " failed unexpectedly" + mayHaveRun(outcome.requestMayHaveExecuted);
    }
    case Case::runtimeUnavailable:
      return "the agent runtime is not running";
  }
  return std::string(foundation::caseName(failure.kind()));
}

}  // namespace wayfern
