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
#include "app/agent_runtime/infrastructure/bus_failure/agent_runtime_payload_failure.hpp"
#include "app/agent_runtime/client/vaded_client_failure.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_command_gate_failure.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_delivery_channel_id.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_method.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_server_request_method.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_thread_start_receipt.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_runtime/protocol/vaded_request_id.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/conversation_model_service_failure.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/values/failure_cases.hpp"
#include "foundation/values/out_of_line_members.hpp"

namespace wayfern {

// The cases and what each carries.
#define AGENT_RUNTIME_BUS_FAILURE_CASES                                                                                \
  ((corvaneAccountsUnavailable, CorvaneAccountCompositionFailure))                                                     \
  ((corvaneAccount, CorvaneAccountServiceFailure))                                                                     \
  /* `code` names why; the diagnostic code does not use it. */                                                         \
  ((credentialSynchronizationFailed, CredentialSynchronization, ((std::string, code))))                                \
  ((credentialSuperseded, CredentialEpochs, ((CorvaneCredentialEpoch, requested))((CorvaneCredentialEpoch, current)))) \
  ((deliveryChannelUnknown, AgentRuntimeDeliveryChannelID))                                                            \
  ((invalidPayload, InvalidPayload, ((AgentRuntimeMethod, method))((AgentRuntimePayloadFailure, failure))))            \
  ((modelServicePersistenceAfterThreadCreated, ModelServicePersistence,                                                \
    ((AgentRuntimeMethod, method))((AgentRuntimeThreadStartReceipt, receipt))((std::string, service))                  \
    ((ConversationModelServiceFailure, failure))))                                                                     \
  ((commandQueueFull, QueueLimit, ((AgentRuntimeMethod, method))((std::int64_t, limit))))                              \
  ((turnStartAlreadyPending, ThreadID))                                                                                \
  ((deadlineExceeded, RequestOutcome, ((AgentRuntimeMethod, method))((bool, requestMayHaveExecuted))))                 \
  ((localWaitCancelled, RequestOutcome, ((AgentRuntimeMethod, method))((bool, requestMayHaveExecuted))))               \
  ((transport, Transport, ((AgentRuntimeMethod, method))((VadedClientFailure, failure))((bool, outcomeUnknown))))      \
  ((serverError, ServerError,                                                                                          \
    ((AgentRuntimeMethod, method))((VadedRequestID, requestID))((std::int64_t, code))((std::string, message))          \
    ((std::optional<VadedJSONValue>, data))))                                                                          \
  ((serverRequestNotPending, VadedRequestID))                                                                          \
  ((serverRequestIdentityMismatch, VadedRequestID))                                                                    \
  ((serverRequestReplyEncodingFailed, AgentRuntimeServerRequestMethod))                                                \
  ((serverRequestReplyByteLimitExceeded, ReplyByteLimit,                                                               \
    ((AgentRuntimeServerRequestMethod, method))((std::int64_t, limit))((std::int64_t, actual))))                       \
  ((serverRequestReplyDeadlineExceeded, ReplyOutcome,                                                                  \
    ((AgentRuntimeServerRequestMethod, method))((bool, requestMayHaveExecuted))))                                      \
  ((serverRequestReplyCancelled, ReplyOutcome,                                                                         \
    ((AgentRuntimeServerRequestMethod, method))((bool, requestMayHaveExecuted))))                                      \
  ((serverRequestReplyTransport, ReplyTransport,                                                                       \
    ((AgentRuntimeServerRequestMethod, method))((VadedClientFailure, failure))((bool, outcomeUnknown))))               \
  ((unexpectedRequestFailure, RequestOutcome, ((AgentRuntimeMethod, method))((bool, requestMayHaveExecuted))))         \
  ((runtimeUnavailable))

class AgentRuntimeBusFailure {
 public:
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
  FOUNDATION_FAILURE_CASES(AgentRuntimeBusFailure, AGENT_RUNTIME_BUS_FAILURE_CASES);

  // The command gate refuses before anything was sent, so none of its cases may have run.
  static AgentRuntimeBusFailure fromCommandGateFailure(AgentRuntimeMethod method,
                                                       const AgentRuntimeCommandGateFailure& failure);
  // A request the client failed before the caller's deadline and before any cancellation.
  static AgentRuntimeBusFailure fromClientFailure(AgentRuntimeMethod method, VadedClientFailure failure);

  // The stable code other layers show, log, report and forward, e.g. "deadlineExceededOutcomeUnknown".
  std::string diagnosticCode() const;
  // True when the runtime may already have applied the request.
  bool requestMayHaveExecuted() const;
};

}  // namespace wayfern
