#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_url_elicitation.hpp"

#include "app/shared_values/conversation_external_url.hpp"

namespace wayfern {

bool isUnopenableURLElicitation(const AgentRuntimeServerRequestIdentity& identity,
                                const std::optional<VadedJSONValue>& params) {
  if (identity.method != AgentRuntimeServerRequestMethod::mcpElicitation) return false;
  if (!params || !params->ifObject() || params->ifObject()->empty()) return false;
  const auto* mode = params->findString("mode");
  if (!mode || *mode != "url") return false;
  const auto* serverName = params->findString("serverName");
  const auto* url = params->findString("url");
  if (!serverName || !url) return true;
  return !validateConversationExternalURL({{ConversationExternalURLSource::McpElicitation{*serverName}}, *url});
}

}  // namespace wayfern
