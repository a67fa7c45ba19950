// The bus's dynamic tool calls: admission of "item/tool/call", the call's own task, its one reply,
// and taking calls back out when the runtime resolves them or their turn completes.
#include <utility>
#include <vector>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {

boost::asio::awaitable<void> AgentRuntimeBus::dispatchDynamicToolCall(VadedRequestID requestID,
                                                                      std::optional<VadedJSONValue> params) {
  requireOwnStrand();
  if (isPendingServerRequest(requestID) || dynamicToolCalls_.contains(requestID)) {
    co_await deliverToScope(
        AgentRuntimeDelivery::routingFailure(AgentRuntimeRoutingFailure::duplicateServerRequestID(requestID), false),
        std::nullopt);
    co_return;
  }
  auto call = AgentRuntimeDynamicToolCall::initFromParams(
      requestID, params, runtimeGeneration_,
      [this](const ThreadID& threadID) -> std::optional<AgentRuntimeDynamicToolCallRoute> {
        const auto route = threadRoutes_.find(threadID);
        if (route == threadRoutes_.end()) return std::nullopt;
        return AgentRuntimeDynamicToolCallRoute{route->second.activeTurnID, route->second.activeVisionServiceSelection};
      });
  if (!call) {
    co_await replyInvalidDynamicToolCall(std::move(requestID), std::move(call.error()));
    co_return;
  }
  if (!dynamicToolDispatcher_) {
    co_await replyDynamicToolUnavailable(std::move(requestID));
    co_return;
  }
  startDynamicToolCallTask(std::move(*call), dynamicToolDispatcher_);
}

bool AgentRuntimeBus::isPendingServerRequest(const VadedRequestID& requestID) const {
  return pendingServerRequestRoutes_.contains(requestID);
}

void AgentRuntimeBus::startDynamicToolCallTask(AgentRuntimeDynamicToolCall call,
                                               std::shared_ptr<AgentRuntimeDynamicToolDispatching> dispatcher) {
  requireOwnStrand();
  auto identity = call.identity;
  auto requestID = identity.requestID;
  // Off the bus's strand: a slow tool never holds the bus up, and calls run side by side.
  foundation::OwnedTask<void> task(strand().get_inner_executor(),
                                   runDynamicToolCall(weak_from_this(), std::move(call), std::move(dispatcher)));
  dynamicToolCalls_.insert_or_assign(std::move(requestID),
                                     AgentRuntimeDynamicToolInFlightCall{std::move(identity), std::move(task)});
}

boost::asio::awaitable<void> AgentRuntimeBus::runDynamicToolCall(
    std::weak_ptr<AgentRuntimeBus> bus, AgentRuntimeDynamicToolCall call,
    std::shared_ptr<AgentRuntimeDynamicToolDispatching> dispatcher) {
  // A task may start at once, inside the bus's turn that creates it: it lets that turn record the call
  // as in flight before anything else happens.
  co_await boost::asio::post(co_await boost::asio::this_coro::executor, boost::asio::use_awaitable);
  auto outcome = co_await dispatcher->handle(call);
  if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) co_return;
  const auto alive = bus.lock();
  if (!alive) co_return;
  // Completing removes this task's own entry, which cancels the task: the completion runs unbound
  // from that cancellation, so the reply it sends is never cut short.
  co_await boost::asio::co_spawn(
      alive->strand(), alive->completeDynamicToolCall(std::move(call), std::move(outcome)),
      boost::asio::bind_cancellation_slot(boost::asio::cancellation_slot(), boost::asio::use_awaitable));
}

boost::asio::awaitable<void> AgentRuntimeBus::completeDynamicToolCall(AgentRuntimeDynamicToolCall call,
                                                                      AgentRuntimeDynamicToolOutcome outcome) {
  requireOwnStrand();
  if (runtimeGeneration_ != call.identity.runtimeGeneration) co_return;
  const auto entry = dynamicToolCalls_.find(call.identity.requestID);
  // Taken out meanwhile (resolved, its turn completed, the runtime stopped) or replaced by another call.
  if (entry == dynamicToolCalls_.end() || entry->second.identity != call.identity) co_return;
  // Kept until the reply is sent: dropping the task object cancels the task.
  auto finishing = std::move(entry->second.task);
  dynamicToolCalls_.erase(entry);
  reportDynamicToolCallFailure(call, outcome);
  co_await replyDynamicToolOutcome(call.identity.requestID, std::move(outcome));
}

boost::asio::awaitable<void> AgentRuntimeBus::replyInvalidDynamicToolCall(
    VadedRequestID requestID, AgentRuntimeDynamicToolCallValidationFailure failure) {
  co_await sendDynamicToolReply(std::move(requestID), AgentRuntimeDynamicToolReply::invalidCall(failure));
}

boost::asio::awaitable<void> AgentRuntimeBus::replyDynamicToolUnavailable(VadedRequestID requestID) {
  co_await sendDynamicToolReply(std::move(requestID), AgentRuntimeDynamicToolReply::unavailable());
}

boost::asio::awaitable<void> AgentRuntimeBus::replyDynamicToolOutcome(VadedRequestID requestID,
                                                                      AgentRuntimeDynamicToolOutcome outcome) {
  co_await sendDynamicToolReply(std::move(requestID), AgentRuntimeDynamicToolReply::forOutcome(outcome));
}

boost::asio::awaitable<void> AgentRuntimeBus::sendDynamicToolReply(VadedRequestID requestID,
                                                                   AgentRuntimeDynamicToolReply reply) {
  auto& sidecar = supervisor_->sidecar();
  std::expected<void, VadedClientFailure> sent;
  if (const auto* result = std::get_if<AgentRuntimeDynamicToolReply::Result>(&reply.form())) {
    sent = co_await sidecar.respond(std::move(requestID), result->result);
  } else {
    const auto& error = std::get<AgentRuntimeDynamicToolReply::Error>(reply.form());
    sent = co_await sidecar.respondWithError(std::move(requestID), error.code, error.message, error.data);
  }
  // Not retried: whether the runtime got the reply is unknown.
  if (!sent) {
    const std::string code(foundation::caseName(sent.error().kind()));
    reportError_({"dynamic_tool_reply_unknown", code, sent.error().plainText(), {}});
  }
}

boost::asio::awaitable<bool> AgentRuntimeBus::takeInFlightDynamicToolCall(VadedRequestID requestID, ThreadID threadID) {
  requireOwnStrand();
  const auto entry = dynamicToolCalls_.find(requestID);
  if (entry == dynamicToolCalls_.end()) co_return false;
  if (entry->second.identity.threadID != threadID) {
    auto expected = entry->second.identity.threadID;
    co_await deliverToScope(AgentRuntimeDelivery::routingFailure(
                                AgentRuntimeRoutingFailure::serverRequestResolvedThreadMismatch(
                                    std::move(requestID), std::move(expected), std::move(threadID)),
                                false),
                            std::nullopt);
    co_return true;
  }
  // Erasing the entry drops its task, which cancels it.
  dynamicToolCalls_.erase(entry);
  co_return true;
}

void AgentRuntimeBus::cancelInFlightDynamicToolCalls(const ThreadID& threadID, const AgentTurnID& turnID) {
  requireOwnStrand();
  std::erase_if(dynamicToolCalls_, [&](const auto& entry) {
    return entry.second.identity.threadID == threadID && entry.second.identity.turnID == turnID;
  });
}

boost::asio::awaitable<std::vector<AgentRuntimeDynamicToolCallIdentity>> AgentRuntimeBus::inFlightDynamicToolCalls() {
  return onStrand([self = shared_from_this()]()
                      -> boost::asio::awaitable<std::vector<AgentRuntimeDynamicToolCallIdentity>> {
    std::vector<AgentRuntimeDynamicToolCallIdentity> identities;
    for (const auto& [requestID, call] : self->dynamicToolCalls_) identities.push_back(call.identity);
    co_return identities;
  });
}

}  // namespace wayfern
