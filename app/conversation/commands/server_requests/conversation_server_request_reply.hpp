#pragma once
// The page's answer to one of the runtime's server requests (an approval, user input for a tool, an
// MCP elicitation), as the page sends it with "serverRequestResolve".
#include <optional>
#include <string>
#include <string_view>

#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_server_request_method.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_runtime/protocol/vaded_request_id.hpp"

namespace wayfern {

struct ConversationServerRequestReply {
  VadedRequestID requestID;
  AgentRuntimeServerRequestMethod method;
  std::string operationDigest;  // 64 lower-case hexadecimal digits, as the page received it
  VadedJSONValue result;        // any JSON, null included
};

// The reply the params hold, or nothing: "requestID" an integer or a non-empty string, "method" one of
// the five wire names exactly, "operationDigest" accepted by `isLowercaseHexDigest`, "result" present.
// Other members are ignored.
std::optional<ConversationServerRequestReply> decodeServerRequestReply(const VadedJSONValue& params);

// Exactly 64 characters, each of "0123456789abcdef".
bool isLowercaseHexDigest(std::string_view text);

}  // namespace wayfern
