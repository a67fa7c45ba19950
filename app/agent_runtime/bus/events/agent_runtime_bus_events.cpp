// The bus's event pump: the one consumer of the runtime client's events, handling each to completion
// before taking the next, so consumers see the runtime's items in the order it sent them.
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {
namespace {

constexpr std::int64_t kMethodNotFound = -32601;
constexpr const char* kUnsupportedServerRequest = "Unsupported or invalid app-server request";
constexpr std::string_view kDynamicToolCallMethod = "item/tool/call";

// The thread a notification concerns: its params' non-empty "threadId".
std::optional<ThreadID> notifiedThread(const std::optional<VadedJSONValue>& params) {
  if (!params) return std::nullopt;
  const auto* text = params->findString("threadId");
  if (!text) return std::nullopt;
  auto threadID = ThreadID::initValidatingAppServerValue(*text);
  if (!threadID) return std::nullopt;
  return std::move(*threadID);
}

// The request id and thread of a "serverRequest/resolved" notification: {"threadId", "requestId"}.
std::optional<std::pair<VadedRequestID, ThreadID>> resolvedServerRequest(const std::optional<VadedJSONValue>& params,
                                                                         const std::optional<ThreadID>& threadID) {
  if (!params || !threadID) return std::nullopt;
  const auto* requestID = params->find("requestId");
  if (!requestID) return std::nullopt;
  if (const auto* text = requestID->ifString()) return std::pair{VadedRequestID::string(*text), *threadID};
  if (const auto* number = requestID->ifInteger()) return std::pair{VadedRequestID::integer(*number), *threadID};
  return std::nullopt;
}

}  // namespace

boost::asio::awaitable<void> AgentRuntimeBus::pumpEvents() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<void> {
    auto& sidecar = self->supervisor_->sidecar();
    for (;;) {
      if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) {
        if (!self->isStopping_) co_await self->tearDownAfterEventStreamEnd(std::nullopt);
        co_return;
      }
      const auto queue = co_await sidecar.eventQueue();
      if (!queue) {
        if (!self->isStopping_) co_await self->tearDownAfterEventStreamEnd(VadedClientFailure::notConnected());
        co_return;
      }
      auto next = co_await queue->next();
      if (!next || !*next) {
        if (!self->isStopping_) {
          co_await self->tearDownAfterEventStreamEnd(next ? std::nullopt
                                                          : std::optional<VadedClientFailure>(next.error()));
        }
        co_return;
      }
      // A stop took over while the event was on its way: it is dropped.
      if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) co_return;
      co_await self->handleClientEvent(std::move(**next));
    }
  });
}

boost::asio::awaitable<void> AgentRuntimeBus::handleClientEvent(VadedClientEvent event) {
  switch (event.kind()) {
    case VadedClientEvent::Case::notification:
      co_await receiveNotification(std::get<VadedClientEvent::Notification>(event.payload()));
      break;
    case VadedClientEvent::Case::serverRequest: {
      auto& request = std::get<VadedClientEvent::ServerRequest>(event.payload());
      if (request.method == kDynamicToolCallMethod) {
        co_await dispatchDynamicToolCall(std::move(request.id), std::move(request.params));
      } else {
        co_await refuseServerRequest(std::move(request));
      }
      break;
    }
    case VadedClientEvent::Case::lateResponse:
      co_await receiveLateResponse(std::get<VadedClientEvent::LateResponse>(event.payload()));
      break;
  }
}

boost::asio::awaitable<void> AgentRuntimeBus::receiveNotification(VadedClientEvent::Notification notification) {
  reportRuntimeNotification(notification.method, notification.params);
  auto threadID = notifiedThread(notification.params);
  if (notification.method == "turn/started" || notification.method == "turn/completed") {
    co_await handleTurnLifecycleNotification(notification.method, notification.params, threadID);
  } else if (notification.method == "serverRequest/resolved") {
    if (auto resolved = resolvedServerRequest(notification.params, threadID)) {
      co_await takeInFlightDynamicToolCall(std::move(resolved->first), std::move(resolved->second));
    }
  }
  co_await deliverToScope(AgentRuntimeDelivery::notification(std::move(notification.method),
                                                             std::move(notification.params)),
                          std::move(threadID));
}

// Server requests are not taken in yet: the runtime gets the refusal it gets for an unsupported
// method at once, rather than waiting for an answer that never comes.
boost::asio::awaitable<void> AgentRuntimeBus::refuseServerRequest(VadedClientEvent::ServerRequest request) {
  auto refused = co_await supervisor_->sidecar().respondWithError(request.id, kMethodNotFound,
                                                                  kUnsupportedServerRequest, std::nullopt);
  if (!refused) {
    co_await deliverToScope(AgentRuntimeDelivery::routingFailure(
                                AgentRuntimeRoutingFailure::serverRequestRejectionFailed(request.id, refused.error()),
                                false),
                            std::nullopt);
  }
}

// Settles a request that was given up while it may have run: its pending command ends and the slot
// it kept is freed; the answer goes to every runtime-scope channel, since its waiter is gone.
boost::asio::awaitable<void> AgentRuntimeBus::receiveLateResponse(VadedClientEvent::LateResponse response) {
  const bool succeeded = response.outcome.kind() == VadedLateResponseOutcome::Case::result;
  std::optional<AgentRuntimePendingCommand> command;
  if (response.originID) command = takePendingCommand(*response.originID, succeeded);
  if (command) co_await commandGate_->release();
  co_await deliverToScope(AgentRuntimeDelivery::lateResponse(std::move(response.id), std::move(response.outcome)),
                          std::nullopt);
}

boost::asio::awaitable<void> AgentRuntimeBus::tearDownAfterEventStreamEnd(std::optional<VadedClientFailure> failure) {
  reportEventStreamFailure(failure);
  publishWorkAvailabilityNow(AgentRuntimeWorkAvailability::starting());
  co_await finishAllDeliveryChannels(AgentRuntimeDeliveryChannelFailure::runtimeStopped());
  tearDownRoutes(std::nullopt);
  if (dynamicToolDispatcher_) co_await dynamicToolDispatcher_->releaseAll();
  co_await commandGate_->cancelAllWaiters();
}

}  // namespace wayfern
