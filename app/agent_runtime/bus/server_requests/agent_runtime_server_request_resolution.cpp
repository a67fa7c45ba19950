// "serverRequest/resolved": the runtime no longer waits for an answer to one of its requests (the
// user answered elsewhere, the turn ended). A tool call under that id is cancelled; a pending request
// is withdrawn from its thread, whose consumers then learn of it.
#include <utility>

#include "app/agent_runtime/bus/server_requests/agent_runtime_server_requests.hpp"

namespace wayfern {
namespace {

struct ResolvedServerRequest {
  VadedRequestID requestID;
  ThreadID threadID;
};

// {"requestId": integer or string (also empty), "threadId": non-empty string}; anything else is invalid.
std::optional<ResolvedServerRequest> readResolvedServerRequest(const std::optional<VadedJSONValue>& params) {
  if (!params || !params->ifObject()) return std::nullopt;
  const auto* requestMember = params->find("requestId");
  const auto* threadText = params->findString("threadId");
  if (!requestMember || !threadText) return std::nullopt;
  auto threadID = ThreadID::initValidatingAppServerValue(*threadText);
  if (!threadID) return std::nullopt;
  if (const auto* number = requestMember->ifInteger()) {
    return ResolvedServerRequest{VadedRequestID::integer(*number), std::move(*threadID)};
  }
  if (const auto* text = requestMember->ifString()) {
    return ResolvedServerRequest{VadedRequestID::string(*text), std::move(*threadID)};
  }
  return std::nullopt;
}

}  // namespace

boost::asio::awaitable<void> AgentRuntimeServerRequests::resolve(std::optional<VadedJSONValue> params) {
  binding_.requireBusStrand();
  auto resolved = readResolvedServerRequest(params);
  if (!resolved) {
    co_await host_.deliverRuntimeRoutingFailure(AgentRuntimeRoutingFailure::invalidServerRequestResolvedNotification());
    co_return;
  }
  if (co_await host_.takeDynamicToolCall(resolved->requestID, resolved->threadID)) co_return;
  if (const auto mapped = routes_.serverRequestThread(resolved->requestID)) {
    if (*mapped != resolved->threadID) {
      // Nothing is withdrawn: the request stays answerable on the thread it arrived for.
      co_await host_.deliverRuntimeRoutingFailure(AgentRuntimeRoutingFailure::serverRequestResolvedThreadMismatch(
          resolved->requestID, *mapped, resolved->threadID));
      co_return;
    }
    auto route = routes_.route(resolved->threadID);
    route.pendingServerRequests.erase(resolved->requestID);
    routes_.unindexServerRequest(resolved->requestID);
    routes_.commit(std::move(route));
    host_.unsubscribeThreadIfUnusedNow(resolved->threadID);
  }
  co_await host_.deliverToThread(AgentRuntimeDelivery::notification("serverRequest/resolved", std::move(params)),
                                 std::move(resolved->threadID));
}

}  // namespace wayfern
