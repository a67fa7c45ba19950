#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_server_request_reply_validation.hpp"

#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {

std::expected<void, AgentRuntimeBusFailure> validateServerRequestReply(const VadedJSONValue& result,
                                                                       AgentRuntimeServerRequestMethod method) {
  const auto encoded = foundation::writeJson(result, {.escapeSlash = true});
  // Text that is not UTF-8 has no JSON form the runtime could read. The client would refuse the line
  // later, as a send failure of unknown outcome; refused here, the reply is plainly not sent.
  if (!encoded || !foundation::text::isValidUTF8(*encoded)) {
    return std::unexpected(AgentRuntimeBusFailure::serverRequestReplyEncodingFailed(method));
  }
  const auto size = static_cast<std::int64_t>(encoded->size());
  if (size > kAgentRuntimeServerRequestReplyByteLimit) {
    return std::unexpected(
        AgentRuntimeBusFailure::serverRequestReplyByteLimitExceeded(method, kAgentRuntimeServerRequestReplyByteLimit, size));
  }
  return {};
}

}  // namespace wayfern
