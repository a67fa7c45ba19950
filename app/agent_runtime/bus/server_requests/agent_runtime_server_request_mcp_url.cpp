// The server name and address of a pending URL-mode elicitation, looked up for the page that asks to
// open it. The address is checked again by whoever opens it.
#include <utility>

#include "app/agent_runtime/bus/server_requests/agent_runtime_server_requests.hpp"

namespace wayfern {

AgentRuntimeServerRequests::McpElicitationURLResult AgentRuntimeServerRequests::mcpElicitationURL(
    const ThreadID& threadID, const VadedRequestID& requestID, std::string_view operationDigest) const {
  using Failure = AgentRuntimeMcpElicitationURLFailure;
  const auto failure = [&requestID](Failure::Case kind) { return std::unexpected(Failure{kind, requestID}); };
  const auto* pending = find(threadID, requestID);
  if (!pending) return failure(Failure::Case::requestNotPending);
  if (pending->identity.method != AgentRuntimeServerRequestMethod::mcpElicitation ||
      pending->identity.operationDigest.rawValue() != operationDigest) {
    return failure(Failure::Case::identityMismatch);
  }
  const auto* delivered = std::get_if<AgentRuntimeDelivery::ServerRequest>(&pending->delivery.payload());
  if (!delivered || delivered->identity != pending->identity || !delivered->params ||
      !delivered->params->ifObject()) {
    return failure(Failure::Case::invalidPayload);
  }
  const auto& params = *delivered->params;
  const auto* mode = params.findString("mode");
  const auto* serverName = params.findString("serverName");
  const auto* url = params.findString("url");
  if (!mode || *mode != "url" || !serverName || serverName->empty() || !url || url->empty()) {
    return failure(Failure::Case::invalidPayload);
  }
  return McpElicitationURL{*serverName, *url};
}

}  // namespace wayfern
