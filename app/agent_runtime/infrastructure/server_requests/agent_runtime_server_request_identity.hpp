#pragma once
// Who a server request is and what it asked: its id, method, scope and the digest of its params. The
// bus builds it before the request reaches a conversation; a reply must name the same identity.
#include <expected>
#include <optional>
#include <string_view>

#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_opaque_server_request_id.hpp"
#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_operation_digest.hpp"
#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_server_request_identity_failure.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_server_request_method.hpp"
#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_server_request_scope.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_runtime/protocol/vaded_request_id.hpp"

namespace wayfern {

struct AgentRuntimeServerRequestIdentity {
  using Failure = AgentRuntimeServerRequestIdentityFailure;

  VadedRequestID requestID;
  AgentRuntimeServerRequestMethod method;
  AgentRuntimeServerRequestScope scope;
  AgentRuntimeOperationDigest operationDigest;

  // Checks, in order: the method is one of the five, the params are an object, "threadId", the
  // scope's members, the digest. The first failure decides. Absent params count as not an object.
  static std::expected<AgentRuntimeServerRequestIdentity, Failure> init(VadedRequestID requestID,
                                                                        std::string_view method,
                                                                        const std::optional<VadedJSONValue>& params);

  // "threadId": absent or not a string is `missingIdentityField`; the empty string is
  // `invalidThreadIdentifier`; any other string is the thread, unchanged.
  static std::expected<ThreadID, Failure> readThreadID(const VadedJSONObject& params,
                                                       AgentRuntimeServerRequestMethod method);
  // Absent or not a string is `missingIdentityField`; the empty string is `emptyIdentityField`.
  static std::expected<AgentRuntimeOpaqueServerRequestID, Failure> readRequiredField(
      std::string_view name, const VadedJSONObject& params, AgentRuntimeServerRequestMethod method);
  // Absent or null is none; the empty string is `emptyIdentityField`; another non-string value is
  // `missingIdentityField`.
  static std::expected<std::optional<AgentRuntimeOpaqueServerRequestID>, Failure> readOptionalField(
      std::string_view name, const VadedJSONObject& params, AgentRuntimeServerRequestMethod method);

  friend bool operator==(const AgentRuntimeServerRequestIdentity&, const AgentRuntimeServerRequestIdentity&) = default;
};

}  // namespace wayfern
