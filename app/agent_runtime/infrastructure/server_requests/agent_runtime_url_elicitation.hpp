#pragma once
// URL-mode MCP elicitations: an MCP server asks the user to visit an address. One whose address the
// application would never open is declined as it arrives, so the user never sees it.
#include <optional>

#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_server_request_identity.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"

namespace wayfern {

// True for an MCP elicitation in URL mode ("mode": "url") whose "serverName" or "url" is missing or
// not text, or whose address fails the conversation's external-address check. Form elicitations and
// elicitations of another or a malformed mode are never unopenable. Pure.
bool isUnopenableURLElicitation(const AgentRuntimeServerRequestIdentity& identity,
                                const std::optional<VadedJSONValue>& params);

}  // namespace wayfern
