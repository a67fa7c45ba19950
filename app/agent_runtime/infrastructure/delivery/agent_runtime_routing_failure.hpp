#pragma once
// Why an app-server event was not routed as it should be. Each case has a stable diagnostic code (its
// name) and an impact: on the thread's turn, or only on the one request. Error telemetry reports both
// under "runtime_routing"; the conversation page renders them into its routing-failure message.
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "app/agent_runtime/client/vaded_client_failure.hpp"
#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_server_request_identity_failure.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_thread_unsubscribe_failure.hpp"
#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_lifecycle_failure.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "app/agent_runtime/protocol/vaded_request_id.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/values/failure_cases.hpp"
#include "foundation/values/out_of_line_members.hpp"

namespace wayfern {

// The cases and what each carries.
#define AGENT_RUNTIME_ROUTING_FAILURE_CASES                                                                        \
  ((emptyThreadIdentifier, Method, ((std::string, method))))                                                       \
  ((invalidServerRequestIdentity, InvalidIdentity,                                                                 \
   ((VadedRequestID, id))((AgentRuntimeServerRequestIdentityFailure, failure))))                                   \
  ((duplicateServerRequestID, RequestID, ((VadedRequestID, id))))                                                  \
  ((serverRequestRejectionFailed, ReplyFailure, ((VadedRequestID, id))((VadedClientFailure, failure))))            \
  ((serverRequestAutoDeclineFailed, ReplyFailure, ((VadedRequestID, id))((VadedClientFailure, failure))))          \
  /* The thread's last "thread/unsubscribe" failed; the route keeps it and replays it. */                          \
  ((threadUnsubscribeFailed, AgentRuntimeThreadUnsubscribeFailure))                                                \
  ((invalidTurnLifecycle, InvalidLifecycle, ((std::string, method))((AgentRuntimeTurnLifecycleFailure, failure)))) \
  ((serverRequestResolvedThreadMismatch, ThreadMismatch,                                                           \
   ((VadedRequestID, id))((ThreadID, expected))((ThreadID, actual))))                                              \
  ((invalidServerRequestResolvedNotification))

class AgentRuntimeRoutingFailure {
 public:
  // The event's method; its "threadId" was an empty string, so no scope could be decided.
  struct Method {
    std::string method;
    friend bool operator==(const Method&, const Method&) = default;
  };
  struct RequestID {
    VadedRequestID id;
    friend bool operator==(const RequestID&, const RequestID&) = default;
  };
  // Sending a rejection or an automatic decline to the server request failed.
  struct ReplyFailure {
    VadedRequestID id;
    VadedClientFailure failure;
    friend bool operator==(const ReplyFailure&, const ReplyFailure&) = default;
  };
  // Building the server request's identity failed.
  struct InvalidIdentity {
    VadedRequestID id;
    AgentRuntimeServerRequestIdentityFailure failure;
    friend bool operator==(const InvalidIdentity&, const InvalidIdentity&) = default;
  };
  // A turn notification of `method` did not fit the thread's turn lifecycle.
  struct InvalidLifecycle {
    std::string method;
    AgentRuntimeTurnLifecycleFailure failure;
    friend bool operator==(const InvalidLifecycle&, const InvalidLifecycle&) = default;
  };
  struct ThreadMismatch {
    VadedRequestID id;
    ThreadID expected;
    ThreadID actual;
    friend bool operator==(const ThreadMismatch&, const ThreadMismatch&) = default;
  };
  using Payload = std::variant<std::monostate, Method, RequestID, ReplyFailure, ThreadMismatch, InvalidIdentity,
                               InvalidLifecycle, AgentRuntimeThreadUnsubscribeFailure>;
  FOUNDATION_FAILURE_CASES(AgentRuntimeRoutingFailure, AGENT_RUNTIME_ROUTING_FAILURE_CASES);

  // The case name, e.g. "duplicateServerRequestID".
  std::string_view diagnosticCode() const;
  // True when the failure concerns the thread's turn, false when only the one request. An unsubscribe
  // failure concerns the thread when its answer was unusable or the request may have run.
  bool affectsThread() const;
};

}  // namespace wayfern
