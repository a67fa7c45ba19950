// The runtime's subscription to threads: marked when a thread is started or resumed, given back with
// "thread/unsubscribe" as soon as nothing in the application uses the thread, and settled by the
// answer, whether it comes in time or late.
#include <chrono>
#include <utility>
#include <vector>


#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {
namespace {

using SubscriptionCase = AgentRuntimeThreadSubscriptionState::Case;

constexpr auto kThreadUnsubscribeTimeout = std::chrono::seconds(30);

// Whether an answer to "thread/unsubscribe" says the thread is no longer subscribed.
bool isUnsubscribedAnswer(const VadedJSONValue& result) {
  const auto* status = result.findString("status");
  return status != nullptr && (*status == "unsubscribed" || *status == "notSubscribed" || *status == "notLoaded");
}

}  // namespace

boost::asio::awaitable<void> AgentRuntimeBus::markThreadSubscribed(ThreadID threadID, bool adoption) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID), adoption]() -> boost::asio::awaitable<void> {
    self->markThreadSubscribedNow(threadID, adoption);
    co_return;
  });
}

boost::asio::awaitable<void> AgentRuntimeBus::unsubscribeThreadIfUnused(ThreadID threadID) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID)]() -> boost::asio::awaitable<void> {
    self->unsubscribeThreadIfUnusedNow(threadID);
    co_return;
  });
}

bool AgentRuntimeBus::hasUnsubscribeInFlight(const ThreadID& threadID) const {
  for (const auto& [origin, thread] : threadUnsubscribeOrigins_) {
    if (thread == threadID) return true;
  }
  return false;
}

void AgentRuntimeBus::markThreadSubscribedNow(const ThreadID& threadID, bool adoption) {
  auto route = threadRoutes_.route(threadID);
  route.subscriptionState = AgentRuntimeThreadSubscriptionState::subscribed();
  // The failure of an unsubscribe whose answer is still expected stays until that answer.
  if (!hasUnsubscribeInFlight(threadID)) route.unsubscribeFailure.reset();
  if (adoption) route.adoptionLeaseCount += 1;
  threadRoutes_.commit(std::move(route));
  unsubscribeThreadIfUnusedNow(threadID);
}

void AgentRuntimeBus::unsubscribeThreadIfUnusedNow(const ThreadID& threadID) {
  if (!observers_.acceptsWork()) return;
  const auto stored = threadRoutes_.find(threadID);
  if (stored == nullptr) return;
  auto route = *stored;
  if (route.subscriptionState.kind() != SubscriptionCase::subscribed || !route.isReleasable() ||
      hasUnsubscribeInFlight(threadID) || threadUnsubscribeTasks_.contains(threadID)) {
    return;
  }
  const VadedRequestOriginID originID{foundation::Uuid::random()};
  route.subscriptionState = AgentRuntimeThreadSubscriptionState::unsubscribing(originID);
  threadRoutes_.commit(std::move(route));
  threadUnsubscribeOrigins_.emplace(originID, threadID);

  auto body = [](std::weak_ptr<AgentRuntimeBus> bus, ThreadID thread,
                 VadedRequestOriginID origin) -> boost::asio::awaitable<void> {
    // A bus already gone has nothing to give back; one that is there stays until the request ends.
    if (auto alive = bus.lock()) co_await alive->performThreadUnsubscribe(std::move(thread), origin);
  };
  // Owned through its origin: it ends with its request, at the latest when the runtime stops.
  foundation::spawnTask(strand(), body(weak_from_this(), threadID, originID), "thread unsubscribe");
  threadUnsubscribeTasks_.emplace(threadID, originID);
}

void AgentRuntimeBus::forgetThreadUnsubscribeTask(const ThreadID& threadID, const VadedRequestOriginID& originID) {
  const auto found = threadUnsubscribeTasks_.find(threadID);
  if (found != threadUnsubscribeTasks_.end() && found->second == originID) threadUnsubscribeTasks_.erase(found);
}

boost::asio::awaitable<void> AgentRuntimeBus::performThreadUnsubscribe(ThreadID threadID,
                                                                       VadedRequestOriginID originID) {
  constexpr auto method = AgentRuntimeMethod::threadUnsubscribe;
  const auto deadline = clock_.continuousNow() + kThreadUnsubscribeTimeout;
  auto admitted = co_await commands_.acquireSlot(deadline);
  // Forgotten by a stop meanwhile: the new runtime's state is not this task's.
  if (!threadUnsubscribeOrigins_.contains(originID)) {
    if (admitted) co_await commands_.releaseSlot();
    co_return;
  }
  if (!admitted) {
    // Nothing was sent: no answer will come.
    forgetThreadUnsubscribeTask(threadID, originID);
    threadUnsubscribeOrigins_.erase(originID);
    co_await failThreadUnsubscribe(threadID, originID,
                                   AgentRuntimeThreadUnsubscribeFailure::request(
                                       AgentRuntimeBusFailure::fromCommandGateFailure(method, admitted.error())));
    co_return;
  }
  VadedJSONValue params(VadedJSONObject{{"threadId", threadID.rawValue()}});
  auto answer = co_await commands_.race(method, std::move(params), originID, deadline);
  if (!threadUnsubscribeOrigins_.contains(originID)) co_return;
  forgetThreadUnsubscribeTask(threadID, originID);
  if (!answer) {
    auto failure = AgentRuntimeThreadUnsubscribeFailure::request(std::move(answer.error()));
    // A request that may have run keeps its slot and origin for its late answer.
    if (!failure.requestMayHaveExecuted()) {
      co_await commands_.releaseSlot();
      threadUnsubscribeOrigins_.erase(originID);
    }
    co_await failThreadUnsubscribe(threadID, originID, std::move(failure));
    co_return;
  }
  co_await commands_.releaseSlot();
  threadUnsubscribeOrigins_.erase(originID);
  if (isUnsubscribedAnswer(*answer)) {
    co_await completeThreadUnsubscribe(threadID, originID);
  } else {
    co_await failThreadUnsubscribe(threadID, originID, AgentRuntimeThreadUnsubscribeFailure::invalidResponse());
  }
}

boost::asio::awaitable<bool> AgentRuntimeBus::handleLateThreadUnsubscribeResponse(
    const VadedClientEvent::LateResponse& response) {
  if (!response.originID) co_return false;
  const auto originID = *response.originID;
  const auto found = threadUnsubscribeOrigins_.find(originID);
  if (found == threadUnsubscribeOrigins_.end()) co_return false;
  const auto threadID = found->second;
  std::optional<AgentRuntimeThreadUnsubscribeFailure> failure;
  if (const auto* error = std::get_if<VadedLateResponseOutcome::ServerError>(&response.outcome.payload())) {
    failure = AgentRuntimeThreadUnsubscribeFailure::request(AgentRuntimeBusFailure::serverError(
        AgentRuntimeMethod::threadUnsubscribe, response.id, error->code, error->message, error->data));
  } else if (!isUnsubscribedAnswer(std::get<VadedJSONValue>(response.outcome.payload()))) {
    failure = AgentRuntimeThreadUnsubscribeFailure::invalidResponse();
  }
  forgetThreadUnsubscribeTask(threadID, originID);
  threadUnsubscribeOrigins_.erase(originID);
  co_await commands_.releaseSlot();
  if (failure) {
    co_await failThreadUnsubscribe(threadID, originID, std::move(*failure));
  } else {
    co_await completeThreadUnsubscribe(threadID, originID);
  }
  co_return true;
}

boost::asio::awaitable<void> AgentRuntimeBus::completeThreadUnsubscribe(ThreadID threadID,
                                                                        VadedRequestOriginID originID) {
  if (!threadRoutes_.contains(threadID)) co_return;
  auto route = threadRoutes_.route(threadID);
  const bool wasThisUnsubscribe = route.subscriptionState == AgentRuntimeThreadSubscriptionState::unsubscribing(originID);
  route.subscriptionState = AgentRuntimeThreadSubscriptionState::notEstablished();
  route.unsubscribeFailure.reset();
  threadRoutes_.commit(std::move(route));
  // Subscribed again meanwhile, or the outcome was unknown: the runtime no longer sends the thread's
  // events, so its consumers would wait for nothing.
  if (!wasThisUnsubscribe) {
    co_await closeThreadDeliveryChannels(threadID);
  } else if (runtimeGeneration_) {
    // The tool providers drop what they kept for the thread.
    co_await dynamicToolCalls_.releaseThread(*runtimeGeneration_, threadID);
  }
}

boost::asio::awaitable<void> AgentRuntimeBus::failThreadUnsubscribe(ThreadID threadID, VadedRequestOriginID originID,
                                                                    AgentRuntimeThreadUnsubscribeFailure failure) {
  if (!threadRoutes_.contains(threadID)) co_return;
  auto route = threadRoutes_.route(threadID);
  const bool mayHaveExecuted = failure.requestMayHaveExecuted();
  const auto& state = route.subscriptionState;
  const bool ownOrigin = state.origin() == originID;
  if (state.kind() == SubscriptionCase::unsubscribing && ownOrigin) {
    route.subscriptionState = mayHaveExecuted ? AgentRuntimeThreadSubscriptionState::outcomeUnknown(originID)
                                              : AgentRuntimeThreadSubscriptionState::subscribed();
    route.unsubscribeFailure = failure;
  } else if (state.kind() == SubscriptionCase::outcomeUnknown && ownOrigin) {
    route.subscriptionState = AgentRuntimeThreadSubscriptionState::subscribed();
    route.unsubscribeFailure.reset();
    if (mayHaveExecuted) route.unsubscribeFailure = failure;
  } else if (state.kind() == SubscriptionCase::subscribed && !mayHaveExecuted) {
    route.unsubscribeFailure.reset();
  }
  threadRoutes_.commit(std::move(route));
  co_await deliverToScope(
      AgentRuntimeDelivery::routingFailure(AgentRuntimeRoutingFailure::threadUnsubscribeFailed(std::move(failure)), false),
      threadID);
}

boost::asio::awaitable<void> AgentRuntimeBus::closeThreadDeliveryChannels(const ThreadID& threadID) {
  const auto found = threadRoutes_.find(threadID);
  if (found == nullptr) co_return;
  const std::vector<AgentRuntimeDeliveryChannelID> channelIDs(found->deliveryChannelIDs.begin(),
                                                              found->deliveryChannelIDs.end());
  for (const auto& channelID : channelIDs) {
    co_await closeDeliveryChannel(channelID, AgentRuntimeDeliveryChannelFailure::subscriptionInvalidated());
  }
}

void AgentRuntimeBus::forgetThreadUnsubscribes() {
  threadUnsubscribeOrigins_.clear();
  threadUnsubscribeTasks_.clear();
}

}  // namespace wayfern
