// Server requests arriving from the runtime: tool calls go to the dynamic tool dispatch; approvals,
// user input and elicitations get an identity, are recorded on their thread's route and delivered to
// the thread's consumers, who answer them later. A request the bus cannot take is answered at once
// with an error, a URL elicitation that could never be opened with "decline".
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_url_elicitation.hpp"

namespace wayfern {
namespace {

constexpr std::int64_t kServerRequestMethodNotFound = -32601;
constexpr std::int64_t kServerRequestInvalidParams = -32602;
constexpr const char* kInvalidServerRequestMessage = "Unsupported or invalid app-server request";
constexpr std::string_view kDynamicToolCallMethodName = "item/tool/call";

// The result the runtime receives for a request the user never gets to see.
VadedJSONValue automaticDecline() {
  return VadedJSONValue(VadedJSONObject{{"action", "decline"}, {"content", nullptr}, {"_meta", nullptr}});
}

}  // namespace

boost::asio::awaitable<void> AgentRuntimeBus::receiveServerRequest(VadedRequestID requestID, std::string method,
                                                                   std::optional<VadedJSONValue> params) {
  requireOwnStrand();
  if (method == kDynamicToolCallMethodName) {
    co_await dynamicToolCalls_.dispatch(std::move(requestID), std::move(params), weak_from_this());
    co_return;
  }
  // The identity comes first: a request that is both invalid and a duplicate is invalid.
  auto identity = AgentRuntimeServerRequestIdentity::init(requestID, method, params);
  if (!identity) {
    co_await deliverToScope(AgentRuntimeDelivery::routingFailure(
                                AgentRuntimeRoutingFailure::invalidServerRequestIdentity(requestID, identity.error()),
                                false),
                            std::nullopt);
    co_await rejectInvalidServerRequest(std::move(requestID), std::move(identity.error()));
    co_return;
  }
  // Server requests and tool calls share one id space; the earlier request keeps its entry and the
  // runtime gets no answer for the second.
  if (threadRoutes_.indexesServerRequest(requestID) || dynamicToolCalls_.contains(requestID)) {
    co_await deliverToScope(
        AgentRuntimeDelivery::routingFailure(AgentRuntimeRoutingFailure::duplicateServerRequestID(requestID), false),
        std::nullopt);
    co_return;
  }
  if (isUnopenableURLElicitation(*identity, params)) {
    co_await declineServerRequestAutomatically(std::move(requestID));
    co_return;
  }
  // Recorded before anything is delivered, so an answer given during the delivery finds it.
  const auto threadID = identity->scope.threadID();
  auto delivery = AgentRuntimeDelivery::serverRequest(*identity, std::move(params));
  auto route = threadRoutes_.route(threadID);
  route.pendingServerRequests.insert_or_assign(
      requestID, AgentRuntimePendingServerRequest::received(std::move(*identity), delivery, clock_.continuousNow()));
  threadRoutes_.indexServerRequest(requestID, threadID);
  threadRoutes_.commit(std::move(route));
  if (co_await settleBrowserConnectionSetupOnArrival(threadID, std::move(requestID))) co_return;
  // A thread nobody watches keeps the request until a consumer opens a channel or it is resolved.
  co_await deliverToScope(std::move(delivery), threadID);
}

boost::asio::awaitable<void> AgentRuntimeBus::declineServerRequestAutomatically(VadedRequestID requestID) {
  requireOwnStrand();
  auto replied = co_await supervisor_->sidecar().respond(requestID, automaticDecline());
  if (!replied) {
    co_await deliverToScope(AgentRuntimeDelivery::routingFailure(
                                AgentRuntimeRoutingFailure::serverRequestAutoDeclineFailed(requestID, replied.error()),
                                false),
                            std::nullopt);
  }
}

boost::asio::awaitable<void> AgentRuntimeBus::rejectInvalidServerRequest(
    VadedRequestID requestID, AgentRuntimeServerRequestIdentityFailure failure) {
  requireOwnStrand();
  const auto code = failure.kind() == AgentRuntimeServerRequestIdentityFailure::Case::unsupportedMethod
                        ? kServerRequestMethodNotFound
                        : kServerRequestInvalidParams;
  auto replied =
      co_await supervisor_->sidecar().respondWithError(requestID, code, kInvalidServerRequestMessage, std::nullopt);
  if (!replied) {
    co_await deliverToScope(AgentRuntimeDelivery::routingFailure(
                                AgentRuntimeRoutingFailure::serverRequestRejectionFailed(requestID, replied.error()),
                                false),
                            std::nullopt);
  }
}

const AgentRuntimePendingServerRequest* AgentRuntimeBus::findPendingServerRequest(
    const ThreadID& threadID, const VadedRequestID& requestID) const {
  if (threadRoutes_.serverRequestThread(requestID) != threadID) return nullptr;
  const auto route = threadRoutes_.find(threadID);
  if (route == nullptr) return nullptr;
  const auto pending = route->pendingServerRequests.find(requestID);
  return pending == route->pendingServerRequests.end() ? nullptr : &pending->second;
}

}  // namespace wayfern
