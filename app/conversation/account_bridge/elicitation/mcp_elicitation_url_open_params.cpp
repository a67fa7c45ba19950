#include "app/conversation/account_bridge/elicitation/mcp_elicitation_url_open_params.hpp"

#include "app/conversation/commands/server_requests/conversation_server_request_reply.hpp"

namespace wayfern {

std::optional<McpElicitationURLOpenParams> decodeMcpElicitationURLOpenParams(const VadedJSONValue& params) {
  const auto* object = params.ifObject();
  if (!object || object->empty()) return std::nullopt;
  auto requestID = decodePageRequestID(params.find("requestID"));
  if (!requestID) return std::nullopt;
  const auto* digest = params.findString("operationDigest");
  if (!digest || !isLowercaseHexDigest(*digest)) return std::nullopt;
  return McpElicitationURLOpenParams{std::move(*requestID), *digest};
}

}  // namespace wayfern
