#pragma once
// The one failure of every runtime bus operation. Each case carries the evidence of its cause, and the
// failure answers the two questions every caller asks: its stable diagnostic code, and whether the
// request may already have run in the agent runtime (so that nobody assumes nothing happened).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "app/shared_values/corvane_credential_epoch.hpp"
#include "app/shared_values/account/corvane_account_composition_failure.hpp"
#include "app/shared_values/account/corvane_account_service_failure.hpp"
#include "app/agent_runtime/bus/failure/agent_runtime_payload_failure.hpp"
#include "app/agent_runtime/client/vaded_client_failure.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_command_gate_failure.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_delivery_channel_id.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_method.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_server_request_method.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_thread_start_receipt.hpp"
#include "app/shared_values/thread_id.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_runtime/protocol/vaded_request_id.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/conversation_model_service_failure.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/values/out_of_line_members.hpp"

namespace wayfern {

class AgentRuntimeBusFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    corvaneAccountsUnavailable,
    corvaneAccount,
    credentialSynchronizationFailed,
    credentialSuperseded,
    deliveryChannelUnknown,
    invalidPayload,
    modelServicePersistenceAfterThreadCreated,
    commandQueueFull,
    turnStartAlreadyPending,
    deadlineExceeded,
    localWaitCancelled,
    transport,
    serverError,
    serverRequestNotPending,
    serverRequestIdentityMismatch,
    serverRequestReplyEncodingFailed,
    serverRequestReplyByteLimitExceeded,
    serverRequestReplyDeadlineExceeded,
    serverRequestReplyCancelled,
    serverRequestReplyTransport,
    unexpectedRequestFailure,
    runtimeUnavailable
  );

  struct CredentialSynchronization {
    std::string code;
    friend bool operator==(const CredentialSynchronization&, const CredentialSynchronization&) = default;
  };
  struct CredentialEpochs {
    CorvaneCredentialEpoch requested;
    CorvaneCredentialEpoch current;
    friend bool operator==(const CredentialEpochs&, const CredentialEpochs&) = default;
  };
  struct InvalidPayload {
    AgentRuntimeMethod method;
    AgentRuntimePayloadFailure failure;
    friend bool operator==(const InvalidPayload&, const InvalidPayload&) = default;
  };
  // The thread exists in the runtime; only recording its model service failed.
  struct ModelServicePersistence {
    AgentRuntimeMethod method;
    AgentRuntimeThreadStartReceipt receipt;
    std::string service;
    ConversationModelServiceFailure failure;
    friend bool operator==(const ModelServicePersistence&, const ModelServicePersistence&) = default;
  };
  struct QueueLimit {
    AgentRuntimeMethod method;
    std::int64_t limit = 0;
    friend bool operator==(const QueueLimit&, const QueueLimit&) = default;
  };
  // deadlineExceeded, localWaitCancelled and unexpectedRequestFailure.
  struct RequestOutcome {
    AgentRuntimeMethod method;
    bool requestMayHaveExecuted = false;
    friend bool operator==(const RequestOutcome&, const RequestOutcome&) = default;
  };
  struct Transport {
    AgentRuntimeMethod method;
    VadedClientFailure failure;
    bool outcomeUnknown = false;
    friend bool operator==(const Transport&, const Transport&) = default;
  };
  struct ServerError {
    AgentRuntimeMethod method;
    VadedRequestID requestID;
    std::int64_t code = 0;
    std::string message;
    std::optional<VadedJSONValue> data;
    friend bool operator==(const ServerError&, const ServerError&) = default;
  };
  struct ReplyByteLimit {
    AgentRuntimeServerRequestMethod method;
    std::int64_t limit = 0;
    std::int64_t actual = 0;
    friend bool operator==(const ReplyByteLimit&, const ReplyByteLimit&) = default;
  };
  // serverRequestReplyDeadlineExceeded and serverRequestReplyCancelled.
  struct ReplyOutcome {
    AgentRuntimeServerRequestMethod method;
    bool requestMayHaveExecuted = false;
    friend bool operator==(const ReplyOutcome&, const ReplyOutcome&) = default;
  };
  struct ReplyTransport {
    AgentRuntimeServerRequestMethod method;
    VadedClientFailure failure;
    bool outcomeUnknown = false;
    friend bool operator==(const ReplyTransport&, const ReplyTransport&) = default;
  };
  using Payload =
      std::variant<std::monostate, CorvaneAccountCompositionFailure, CorvaneAccountServiceFailure,
                   CredentialSynchronization, CredentialEpochs, AgentRuntimeDeliveryChannelID, InvalidPayload,
                   ModelServicePersistence, QueueLimit, ThreadID, RequestOutcome, Transport, ServerError,
                   VadedRequestID, AgentRuntimeServerRequestMethod, ReplyByteLimit, ReplyOutcome, ReplyTransport>;

  static AgentRuntimeBusFailure corvaneAccountsUnavailable(CorvaneAccountCompositionFailure failure);
  static AgentRuntimeBusFailure corvaneAccount(CorvaneAccountServiceFailure failure);
  // `code` names why; the diagnostic code does not use it.
  static AgentRuntimeBusFailure credentialSynchronizationFailed(std::string code);
  static AgentRuntimeBusFailure credentialSuperseded(CorvaneCredentialEpoch requested, CorvaneCredentialEpoch current);
  static AgentRuntimeBusFailure deliveryChannelUnknown(AgentRuntimeDeliveryChannelID channel);
  static AgentRuntimeBusFailure invalidPayload(AgentRuntimeMethod method, AgentRuntimePayloadFailure failure);
  static AgentRuntimeBusFailure modelServicePersistenceAfterThreadCreated(AgentRuntimeMethod method,
                                                                          AgentRuntimeThreadStartReceipt receipt,
                                                                          std::string service,
                                                                          ConversationModelServiceFailure failure);
  static AgentRuntimeBusFailure commandQueueFull(AgentRuntimeMethod method, std::int64_t limit);
  static AgentRuntimeBusFailure turnStartAlreadyPending(ThreadID threadID);
  static AgentRuntimeBusFailure deadlineExceeded(AgentRuntimeMethod method, bool requestMayHaveExecuted);
  static AgentRuntimeBusFailure localWaitCancelled(AgentRuntimeMethod method, bool requestMayHaveExecuted);
  static AgentRuntimeBusFailure transport(AgentRuntimeMethod method, VadedClientFailure failure, bool outcomeUnknown);
  static AgentRuntimeBusFailure serverError(AgentRuntimeMethod method, VadedRequestID requestID, std::int64_t code,
                                            std::string message, std::optional<VadedJSONValue> data);
  static AgentRuntimeBusFailure serverRequestNotPending(VadedRequestID id);
  static AgentRuntimeBusFailure serverRequestIdentityMismatch(VadedRequestID id);
  static AgentRuntimeBusFailure serverRequestReplyEncodingFailed(AgentRuntimeServerRequestMethod method);
  static AgentRuntimeBusFailure serverRequestReplyByteLimitExceeded(AgentRuntimeServerRequestMethod method,
                                                                    std::int64_t limit, std::int64_t actual);
  static AgentRuntimeBusFailure serverRequestReplyDeadlineExceeded(AgentRuntimeServerRequestMethod method,
                                                                   bool requestMayHaveExecuted);
  static AgentRuntimeBusFailure serverRequestReplyCancelled(AgentRuntimeServerRequestMethod method,
                                                            bool requestMayHaveExecuted);
  static AgentRuntimeBusFailure serverRequestReplyTransport(AgentRuntimeServerRequestMethod method,
                                                            VadedClientFailure failure, bool outcomeUnknown);
  static AgentRuntimeBusFailure unexpectedRequestFailure(AgentRuntimeMethod method, bool requestMayHaveExecuted);
  static AgentRuntimeBusFailure runtimeUnavailable();

  // The command gate refuses before anything was sent, so none of its cases may have run.
  static AgentRuntimeBusFailure fromCommandGateFailure(AgentRuntimeMethod method,
                                                       const AgentRuntimeCommandGateFailure& failure);
  // A request the client failed before the caller's deadline and before any cancellation.
  static AgentRuntimeBusFailure fromClientFailure(AgentRuntimeMethod method, VadedClientFailure failure);

  Case kind() const { return kind_; }
  const Payload& payload() const { return payload_; }

  // The stable code other layers show, log, report and forward, e.g. "deadlineExceededOutcomeUnknown".
  std::string diagnosticCode() const;
  // True when the runtime may already have applied the request.
  bool requestMayHaveExecuted() const;

  FOUNDATION_OUT_OF_LINE_VALUE_MEMBERS(AgentRuntimeBusFailure, Payload);

 private:
  AgentRuntimeBusFailure(Case kind, Payload payload = std::monostate{});
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern
