// What the bus does with each of the runtime's events, handed over by its event pump one at a time so
// consumers see the runtime's items in the order it sent them: notifications, server requests and
// late responses, and the tear-down when the event stream ends.
#include <utility>

#include "app/agent_runtime/bus/core/agent_runtime_bus_core.hpp"
#include "app/agent_runtime/bus/events/notification_delivery_scope.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_provenance_projection.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kDynamicToolCallMethodName = "item/tool/call";

// Methods outside "thread/" never change the conversation list; the pump passes them by.
bool mayChangeConversationList(std::string_view method) { return method.starts_with("thread/"); }

}  // namespace

boost::asio::awaitable<void> AgentRuntimeBusCore::handleClientEvent(VadedClientEvent event) {
  switch (event.kind()) {
    case VadedClientEvent::Case::notification:
      co_await receiveNotification(std::get<VadedClientEvent::Notification>(event.payload()));
      break;
    case VadedClientEvent::Case::serverRequest: {
      auto& request = std::get<VadedClientEvent::ServerRequest>(event.payload());
      if (request.method == kDynamicToolCallMethodName) {
        co_await toolCalls_.dispatch(std::move(request.id), std::move(request.params), lifetime_);
      } else {
        co_await serverRequests_.receive(std::move(request.id), std::move(request.method), std::move(request.params));
      }
      break;
    }
    case VadedClientEvent::Case::lateResponse:
      co_await receiveLateResponse(std::get<VadedClientEvent::LateResponse>(event.payload()));
      break;
  }
}

boost::asio::awaitable<void> AgentRuntimeBusCore::receiveNotification(VadedClientEvent::Notification notification) {
  notification.params = co_await records_.turnTelemetry().attachToNotification(
      notification.method, std::move(notification.params), launch_.generation(), records_.provenanceLedger());
  records_.errorTelemetry().reportNotification(notification.method, notification.params);
  notification.params = toolCalls_.withActivity(notification.method, std::move(notification.params));
  if (mayChangeConversationList(notification.method)) {
    co_await publishThreadNotification(notification.method, notification.params);
  }
  if (notification.method == "skills/changed") {
    prewarm_.discardAll(lifetime_);
    // Every consumer learns of it, whatever its scope; a snapshot, as deliveries may drop channels.
    const auto channels = routes_.channels();
    const auto delivery = AgentRuntimeDelivery::notification(notification.method, notification.params);
    for (const auto& channel : channels) co_await deliverToChannel(delivery, channel);
    co_return;
  }
  if (notification.method == "serverRequest/resolved") {
    co_await serverRequests_.resolve(std::move(notification.params));
    co_return;
  }
  co_await routeThreadNotification(std::move(notification.method), std::move(notification.params));
}

// Consumers see a notification only once the bus's own bookkeeping has taken it in.
boost::asio::awaitable<void> AgentRuntimeBusCore::routeThreadNotification(std::string method,
                                                                      std::optional<VadedJSONValue> params) {
  auto scope = notificationDeliveryScope(method, params);
  if (!scope) {
    co_await deliverToScope(AgentRuntimeDelivery::routingFailure(std::move(scope.error()), false), std::nullopt);
    co_return;
  }
  const auto threadID = scope->threadID();
  if (params) observeUserMessageItem(launch_.generation(), records_.provenanceLedger(), method, threadID, *params);
  mediaRecovery_.trackContextCompactionItem(method, params, threadID);
  if (AgentRuntimeTurns::isLifecycleMethod(method)) {
    if (auto failure = co_await turns_.handleLifecycleNotification(method, params, threadID, lifetime_)) {
      co_await deliverToScope(AgentRuntimeDelivery::routingFailure(
                                  AgentRuntimeRoutingFailure::invalidTurnLifecycle(method, std::move(*failure)), false),
                              threadID);
      co_return;
    }
  }
  // The notification itself goes to the consumers: nothing of the bus reads it any more.
  co_await deliverToScope(AgentRuntimeDelivery::notification(std::move(method), std::move(params)), threadID);
}

// Settles a request that was given up while it may have run: its pending command ends and the slot
// it kept is freed; the answer goes where the request's answer would have gone.
boost::asio::awaitable<void> AgentRuntimeBusCore::receiveLateResponse(VadedClientEvent::LateResponse response) {
  if (co_await subscriptions_.handleLateResponse(response)) co_return;
  const auto* result = std::get_if<VadedJSONValue>(&response.outcome.payload());
  const bool succeeded = result != nullptr;
  if (response.originID && result != nullptr) applyCommandResponse(*response.originID, *result);
  std::optional<VadedJSONValue> lateResult;
  if (result != nullptr) lateResult = *result;
  auto delivery = AgentRuntimeDelivery::lateResponse(std::move(response.id), std::move(response.outcome));
  std::optional<AgentRuntimePendingCommand> command;
  if (response.originID) command = takePendingCommand(*response.originID, succeeded);
  if (!command) {
    co_await deliverToScope(std::move(delivery), std::nullopt);
    co_return;
  }
  // The slot the request kept for this answer.
  co_await commands_.releaseSlot();
  // A prewarm's own start is settled by the prewarm.
  if (command->responseChannelID &&
      co_await prewarm_.handleLateResponse(*command->responseChannelID, std::move(lateResult))) {
    co_return;
  }
  // The answer goes where the request's own answer would have gone, or else to its thread's consumers.
  if (command->responseChannelID) {
    if (auto channel = routes_.channel(*command->responseChannelID)) {
      co_await deliverToChannel(std::move(delivery), std::move(channel));
      co_return;
    }
  }
  co_await deliverToScope(std::move(delivery), std::move(command->threadID));
}

boost::asio::awaitable<void> AgentRuntimeBusCore::tearDownAfterEventStreamEnd(std::optional<VadedClientFailure> failure) {
  // A client shut down outside the bus's stop is still reported: the process object closes the client
  // that way when its child ended on its own, and that end must not go unnoticed.
  if (!launch_.isStopping()) records_.errorTelemetry().reportEventStreamEnd(failure, launch_.generation());
  launch_.observers().publishWorkAvailability(AgentRuntimeWorkAvailability::starting());
  switchRuntimeGeneration(std::nullopt);
  co_await toolCalls_.releaseAll();
  turns_.revokeImageReferences();
  // Consumers learn why: the stream's failure, or a plain end of the runtime.
  auto channelFailure = failure ? AgentRuntimeDeliveryChannelFailure::transport(std::move(*failure))
                                : AgentRuntimeDeliveryChannelFailure::runtimeStopped();
  co_await finishAllDeliveryChannels(std::move(channelFailure));
  co_await commands_.cancelSlotWaiters();
}

}  // namespace wayfern
