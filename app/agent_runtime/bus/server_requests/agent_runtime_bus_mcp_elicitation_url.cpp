// The server name and address of a pending URL-mode elicitation, looked up for the page that asks to
// open it. The address is checked again by whoever opens it.
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"

namespace wayfern {

boost::asio::awaitable<AgentRuntimeBus::McpElicitationURLResult> AgentRuntimeBus::mcpElicitationURL(
    ThreadID threadID, VadedRequestID requestID, std::string operationDigest) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID), requestID = std::move(requestID),
                   operationDigest =
                       std::move(operationDigest)]() -> boost::asio::awaitable<McpElicitationURLResult> {
    using Failure = AgentRuntimeMcpElicitationURLFailure;
    const auto failure = [&requestID](Failure::Case kind) { return std::unexpected(Failure{kind, requestID}); };
    const auto* pending = self->findPendingServerRequest(threadID, requestID);
    if (!pending) co_return failure(Failure::Case::requestNotPending);
    if (pending->identity.method != AgentRuntimeServerRequestMethod::mcpElicitation ||
        pending->identity.operationDigest.rawValue() != operationDigest) {
      co_return failure(Failure::Case::identityMismatch);
    }
    const auto* delivered = std::get_if<AgentRuntimeDelivery::ServerRequest>(&pending->delivery.payload());
    if (!delivered || delivered->identity != pending->identity || !delivered->params ||
        !delivered->params->ifObject()) {
      co_return failure(Failure::Case::invalidPayload);
    }
    const auto& params = *delivered->params;
    const auto* mode = params.findString("mode");
    const auto* serverName = params.findString("serverName");
    const auto* url = params.findString("url");
    if (!mode || *mode != "url" || !serverName || serverName->empty() || !url || url->empty()) {
      co_return failure(Failure::Case::invalidPayload);
    }
    co_return McpElicitationURL{*serverName, *url};
  });
}

}  // namespace wayfern
