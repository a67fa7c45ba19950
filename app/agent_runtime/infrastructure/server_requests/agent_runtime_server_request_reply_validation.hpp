#pragma once
// A reply to a server request is checked before it is sent: it must encode, and its encoded form must
// fit the runtime's line limit. A refused reply is not sent; the failure names the request's method.
#include <cstdint>
#include <expected>

#include "app/agent_runtime/infrastructure/bus_failure/agent_runtime_bus_failure.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_server_request_method.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"

namespace wayfern {

inline constexpr std::int64_t kAgentRuntimeServerRequestReplyByteLimit = 16'777'216;

// Fails with serverRequestReplyEncodingFailed (a non-finite number, text that is not UTF-8), or serverRequestReplyByteLimitExceeded when the compact
// encoding (with "/" written as "\/") is longer than the limit; exactly the limit is accepted.
std::expected<void, AgentRuntimeBusFailure> validateServerRequestReply(const VadedJSONValue& result,
                                                                       AgentRuntimeServerRequestMethod method);

}  // namespace wayfern
