#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_pending_server_request.hpp"

namespace wayfern {

bool AgentRuntimePendingServerRequest::isBrowserConnectionSetupCandidate() const {
  if (identity.method != AgentRuntimeServerRequestMethod::mcpElicitation) return false;
  const auto* request = std::get_if<AgentRuntimeDelivery::ServerRequest>(&delivery.payload());
  if (!request || !request->params || !request->params->ifObject()) return false;
  const auto* meta = request->params->find("_meta");
  if (!meta || !meta->ifObject()) return false;
  const auto* kind = meta->findString("corvane_talvo_interaction_kind");
  return kind && *kind == "browser_setup";
}

}  // namespace wayfern
