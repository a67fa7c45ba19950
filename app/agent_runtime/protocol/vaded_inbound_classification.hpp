#pragma once
// Which of the four inbound kinds a decoded line's value is: the last step of decoding a line.
#include <expected>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_runtime/protocol/vaded_protocol_failure.hpp"
#include "app/agent_runtime/protocol/vaded_wire_messages.hpp"

namespace wayfern {

// The first failing rule decides: not an object, a "jsonrpc" member, a bad "id", a bad "method",
// then the combination of "id", "method", "result" and "error" (a member holding null is present).
std::expected<VadedInboundEnvelope, VadedProtocolFailure> classifyInboundValue(VadedJSONValue value);

}  // namespace wayfern
