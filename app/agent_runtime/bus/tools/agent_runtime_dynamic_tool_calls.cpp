// Admission of "item/tool/call", the call's own task, its one reply, and taking calls back out when
// the runtime resolves them or their turn completes.
#include "app/agent_runtime/bus/tools/agent_runtime_dynamic_tool_calls.hpp"

#include <algorithm>
#include <utility>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {

AgentRuntimeDynamicToolCalls::AgentRuntimeDynamicToolCalls(
    AgentRuntimeBusStrandBinding binding, AgentRuntimeDynamicToolCallHost& host,
    std::shared_ptr<AgentRuntimeSupervisor> supervisor, AgentRuntimeErrorReporter reportError,
    std::shared_ptr<AgentRuntimeDynamicToolDispatching> dispatcher, std::vector<VadedJSONValue> specs)
    : binding_(std::move(binding)),
      host_(host),
      supervisor_(std::move(supervisor)),
      reportError_(std::move(reportError)),
      dispatcher_(std::move(dispatcher)),
      specs_(std::move(specs)) {}

bool AgentRuntimeDynamicToolCalls::contains(const VadedRequestID& requestID) const {
  binding_.requireBusStrand();
  return calls_.contains(requestID);
}

std::vector<AgentRuntimeDynamicToolCallIdentity> AgentRuntimeDynamicToolCalls::inFlight() const {
  binding_.requireBusStrand();
  std::vector<AgentRuntimeDynamicToolCallIdentity> identities;
  for (const auto& [requestID, call] : calls_) identities.push_back(call.identity);
  return identities;
}

boost::asio::awaitable<void> AgentRuntimeDynamicToolCalls::dispatch(VadedRequestID requestID,
                                                                   std::optional<VadedJSONValue> params,
                                                                   std::weak_ptr<void> lifetime) {
  binding_.requireBusStrand();
  if (host_.isPendingServerRequest(requestID) || calls_.contains(requestID)) {
    co_await host_.deliverRuntimeRoutingFailure(AgentRuntimeRoutingFailure::duplicateServerRequestID(requestID));
    co_return;
  }
  auto call = AgentRuntimeDynamicToolCall::initFromParams(
      requestID, params, host_.runningGeneration(),
      [this](const ThreadID& threadID) { return host_.dynamicToolCallRoute(threadID); });
  if (!call) {
    co_await sendReply(std::move(requestID), AgentRuntimeDynamicToolReply::invalidCall(call.error()));
    co_return;
  }
  if (!dispatcher_) {
    co_await sendReply(std::move(requestID), AgentRuntimeDynamicToolReply::unavailable());
    co_return;
  }
  startTask(std::move(*call), std::move(lifetime));
}

void AgentRuntimeDynamicToolCalls::startTask(AgentRuntimeDynamicToolCall call, std::weak_ptr<void> lifetime) {
  binding_.requireBusStrand();
  auto identity = call.identity;
  auto requestID = identity.requestID;
  // Off the bus's strand: a slow tool never holds the bus up, and calls run side by side.
  foundation::OwnedTask<void> task(binding_.busStrand().get_inner_executor(),
                                   runCall(this, std::move(lifetime), std::move(call), dispatcher_));
  calls_.insert_or_assign(std::move(requestID), AgentRuntimeDynamicToolInFlightCall{std::move(identity), std::move(task)});
}

boost::asio::awaitable<void> AgentRuntimeDynamicToolCalls::runCall(
    AgentRuntimeDynamicToolCalls* calls, std::weak_ptr<void> lifetime, AgentRuntimeDynamicToolCall call,
    std::shared_ptr<AgentRuntimeDynamicToolDispatching> dispatcher) {
  // A task may start at once, inside the bus's turn that creates it: it lets that turn record the call
  // as in flight before anything else happens.
  co_await boost::asio::post(co_await boost::asio::this_coro::executor, boost::asio::use_awaitable);
  auto outcome = co_await dispatcher->handle(call);
  if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) co_return;
  // `calls` lives as long as its owner.
  const auto alive = lifetime.lock();
  if (!alive) co_return;
  // Completing removes this task's own entry, which cancels the task: the completion runs unbound
  // from that cancellation, so the reply it sends is never cut short.
  co_await boost::asio::co_spawn(
      calls->binding_.busStrand(), calls->complete(std::move(call), std::move(outcome)),
      boost::asio::bind_cancellation_slot(boost::asio::cancellation_slot(), boost::asio::use_awaitable));
}

boost::asio::awaitable<void> AgentRuntimeDynamicToolCalls::complete(AgentRuntimeDynamicToolCall call,
                                                                   AgentRuntimeDynamicToolOutcome outcome) {
  binding_.requireBusStrand();
  if (host_.runningGeneration() != call.identity.runtimeGeneration) co_return;
  const auto entry = calls_.find(call.identity.requestID);
  // Taken out meanwhile (resolved, its turn completed, the runtime stopped) or replaced by another call.
  if (entry == calls_.end() || entry->second.identity != call.identity) co_return;
  // Kept until the reply is sent: dropping the task object cancels the task.
  auto finishing = std::move(entry->second.task);
  calls_.erase(entry);
  host_.reportDynamicToolCallFailure(call, outcome);
  // Kept before the reply goes: the runtime completes the call's item only after it.
  if (outcome && !outcome->activity.isNull()) {
    if (activities_.size() >= kActivityLimit) activities_.pop_front();
    activities_.emplace_back(std::pair{typedIDValue(call.identity.threadID), call.identity.callID}, outcome->activity);
  }
  co_await sendReply(call.identity.requestID, AgentRuntimeDynamicToolReply::forOutcome(outcome));
}

boost::asio::awaitable<void> AgentRuntimeDynamicToolCalls::sendReply(VadedRequestID requestID,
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

boost::asio::awaitable<bool> AgentRuntimeDynamicToolCalls::take(VadedRequestID requestID, ThreadID threadID) {
  binding_.requireBusStrand();
  const auto entry = calls_.find(requestID);
  if (entry == calls_.end()) co_return false;
  if (entry->second.identity.threadID != threadID) {
    auto expected = entry->second.identity.threadID;
    co_await host_.deliverRuntimeRoutingFailure(AgentRuntimeRoutingFailure::serverRequestResolvedThreadMismatch(
        std::move(requestID), std::move(expected), std::move(threadID)));
    co_return true;
  }
  // Erasing the entry drops its task, which cancels it.
  calls_.erase(entry);
  co_return true;
}

void AgentRuntimeDynamicToolCalls::cancelTurn(const ThreadID& threadID, const AgentTurnID& turnID) {
  binding_.requireBusStrand();
  std::erase_if(calls_, [&](const auto& entry) {
    return entry.second.identity.threadID == threadID && entry.second.identity.turnID == turnID;
  });
}

std::optional<VadedJSONValue> AgentRuntimeDynamicToolCalls::withActivity(const std::string& method,
                                                                        std::optional<VadedJSONValue> params) {
  binding_.requireBusStrand();
  if (activities_.empty() || method != "item/completed" || !params) return params;
  const auto* thread = params->findString("threadId");
  auto* object = params->ifObject();
  auto* item = object != nullptr ? foundation::findMember(*object, "item") : nullptr;
  const auto* callID = item != nullptr ? item->findString("id") : nullptr;
  if (thread == nullptr || callID == nullptr || item->findString("type") == nullptr ||
      *item->findString("type") != "dynamicToolCall") {
    return params;
  }
  const auto found = std::find_if(activities_.begin(), activities_.end(),
                                  [&](const auto& entry) { return entry.first == std::pair{*thread, *callID}; });
  if (found == activities_.end()) return params;
  auto activity = std::move(found->second);
  activities_.erase(found);
  (*(*object)["item"].ifObject())["wayfernProgramActivity"] = std::move(activity);
  return params;
}

void AgentRuntimeDynamicToolCalls::dropAll() {
  binding_.requireBusStrand();
  calls_.clear();
}

boost::asio::awaitable<void> AgentRuntimeDynamicToolCalls::releaseTurn(AgentRuntimeGeneration generation,
                                                                      ThreadID threadID, AgentTurnID turnID) {
  if (dispatcher_) co_await dispatcher_->releaseTurn(std::move(generation), std::move(threadID), std::move(turnID));
}

boost::asio::awaitable<void> AgentRuntimeDynamicToolCalls::releaseThread(AgentRuntimeGeneration generation,
                                                                        ThreadID threadID) {
  if (dispatcher_) co_await dispatcher_->releaseThread(std::move(generation), std::move(threadID));
}

boost::asio::awaitable<void> AgentRuntimeDynamicToolCalls::releaseAll() {
  if (dispatcher_) co_await dispatcher_->releaseAll();
}

}  // namespace wayfern
