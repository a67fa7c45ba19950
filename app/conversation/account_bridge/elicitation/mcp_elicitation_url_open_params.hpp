#pragma once
// The params of the page's "mcpElicitationURLOpen": which pending elicitation request of the thread the
// page asks to open the link of. The link itself is never taken from the page: the runtime's pending
// request holds it.
#include <optional>
#include <string>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_runtime/protocol/vaded_request_id.hpp"

namespace wayfern {

struct McpElicitationURLOpenParams {
  VadedRequestID requestID;
  std::string operationDigest;  // 64 lower-case hexadecimal digits
  friend bool operator==(const McpElicitationURLOpenParams&, const McpElicitationURLOpenParams&) = default;
};

// A non-empty object with "requestID" (an integer, or a non-empty string) and "operationDigest"
// (exactly 64 of "0123456789abcdef"); names match exactly and other members are ignored. Nothing
// otherwise, whichever rule was broken.
std::optional<McpElicitationURLOpenParams> decodeMcpElicitationURLOpenParams(const VadedJSONValue& params);

}  // namespace wayfern
