// Server requests arriving from the runtime (tool calls went to the dynamic tool dispatch): approvals,
// user input and elicitations get an identity, are recorded on their thread's route and delivered to
// the thread's consumers, who answer them later. A request the bus cannot take is answered at once
// with an error, a URL elicitation that could never be opened with "decline".
#include <utility>

#include "app/agent_runtime/bus/server_requests/agent_runtime_server_requests.hpp"
#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_url_elicitation.hpp"

namespace wayfern {
namespace {

constexpr std::int64_t kServerRequestMethodNotFound = -32601;
constexpr std::int64_t kServerRequestInvalidParams = -32602;
constexpr const char* kInvalidServerRequestMessage = "Unsupported or invalid app-server request";

// The result the runtime receives for a request the user never gets to see.
VadedJSONValue automaticDecline() {
  return VadedJSONValue(VadedJSONObject{{"action", "decline"}, {"content", nullptr}, {"_meta", nullptr}});
}

}  // namespace

AgentRuntimeServerRequests::AgentRuntimeServerRequests(AgentRuntimeBusStrandBinding binding,
                                                       AgentRuntimeServerRequestHost& host,
                                                       AgentRuntimeThreadRoutes& routes,
                                                       std::shared_ptr<AgentRuntimeSupervisor> supervisor,
                                                       foundation::Clock& clock)
    : binding_(std::move(binding)), host_(host), routes_(routes), supervisor_(std::move(supervisor)), clock_(clock) {}

boost::asio::awaitable<void> AgentRuntimeServerRequests::receive(VadedRequestID requestID, std::string method,
                                                                std::optional<VadedJSONValue> params) {
  binding_.requireBusStrand();
  // The identity comes first: a request that is both invalid and a duplicate is invalid.
  auto identity = AgentRuntimeServerRequestIdentity::init(requestID, method, params);
  if (!identity) {
    co_await host_.deliverRuntimeRoutingFailure(
        AgentRuntimeRoutingFailure::invalidServerRequestIdentity(requestID, identity.error()));
    co_await rejectInvalid(std::move(requestID), std::move(identity.error()));
    co_return;
  }
  // Server requests and tool calls share one id space; the earlier request keeps its entry and the
  // runtime gets no answer for the second.
  if (routes_.indexesServerRequest(requestID) || host_.isDynamicToolCall(requestID)) {
    co_await host_.deliverRuntimeRoutingFailure(AgentRuntimeRoutingFailure::duplicateServerRequestID(requestID));
    co_return;
  }
  if (isUnopenableURLElicitation(*identity, params)) {
    co_await declineAutomatically(std::move(requestID));
    co_return;
  }
  // Recorded before anything is delivered, so an answer given during the delivery finds it.
  const auto threadID = identity->scope.threadID();
  auto delivery = AgentRuntimeDelivery::serverRequest(*identity, std::move(params));
  auto route = routes_.route(threadID);
  route.pendingServerRequests.insert_or_assign(
      requestID, AgentRuntimePendingServerRequest::received(std::move(*identity), delivery, clock_.continuousNow()));
  routes_.indexServerRequest(requestID, threadID);
  routes_.commit(std::move(route));
  if (co_await settleBrowserConnectionSetupOnArrival(threadID, std::move(requestID))) co_return;
  // A thread nobody watches keeps the request until a consumer opens a channel or it is resolved.
  co_await host_.deliverToThread(std::move(delivery), threadID);
}

boost::asio::awaitable<void> AgentRuntimeServerRequests::declineAutomatically(VadedRequestID requestID) {
  binding_.requireBusStrand();
  auto replied = co_await supervisor_->sidecar().respond(requestID, automaticDecline());
  if (!replied) {
    co_await host_.deliverRuntimeRoutingFailure(
        AgentRuntimeRoutingFailure::serverRequestAutoDeclineFailed(requestID, replied.error()));
  }
}

boost::asio::awaitable<void> AgentRuntimeServerRequests::rejectInvalid(VadedRequestID requestID,
                                                                      AgentRuntimeServerRequestIdentityFailure failure) {
  binding_.requireBusStrand();
  const auto code = failure.kind() == AgentRuntimeServerRequestIdentityFailure::Case::unsupportedMethod
                        ? kServerRequestMethodNotFound
                        : kServerRequestInvalidParams;
  auto replied =
      co_await supervisor_->sidecar().respondWithError(requestID, code, kInvalidServerRequestMessage, std::nullopt);
  if (!replied) {
    co_await host_.deliverRuntimeRoutingFailure(
        AgentRuntimeRoutingFailure::serverRequestRejectionFailed(requestID, replied.error()));
  }
}

const AgentRuntimePendingServerRequest* AgentRuntimeServerRequests::find(const ThreadID& threadID,
                                                                         const VadedRequestID& requestID) const {
  binding_.requireBusStrand();
  if (routes_.serverRequestThread(requestID) != threadID) return nullptr;
  const auto route = routes_.find(threadID);
  if (route == nullptr) return nullptr;
  const auto pending = route->pendingServerRequests.find(requestID);
  return pending == route->pendingServerRequests.end() ? nullptr : &pending->second;
}

}  // namespace wayfern
