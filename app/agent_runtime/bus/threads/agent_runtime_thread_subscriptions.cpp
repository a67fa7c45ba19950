// The runtime's subscription to threads: marked when a thread is started or resumed, given back with
// "thread/unsubscribe" as soon as nothing in the application uses the thread, and settled by the
// answer, whether it comes in time or late.
#include <chrono>
#include <utility>
#include <vector>

#include "app/agent_runtime/bus/threads/agent_runtime_thread_subscriptions.hpp"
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

AgentRuntimeThreadSubscriptions::AgentRuntimeThreadSubscriptions(AgentRuntimeBusStrandBinding binding,
                                                                 AgentRuntimeThreadSubscriptionHost& host,
                                                                 AgentRuntimeThreadRoutes& routes,
                                                                 AgentRuntimeCommandPath& commands,
                                                                 foundation::Clock& clock)
    : binding_(std::move(binding)), host_(host), routes_(routes), commands_(commands), clock_(clock) {}

bool AgentRuntimeThreadSubscriptions::hasUnsubscribeInFlight(const ThreadID& threadID) const {
  for (const auto& [origin, thread] : origins_) {
    if (thread == threadID) return true;
  }
  return false;
}

void AgentRuntimeThreadSubscriptions::markSubscribed(const ThreadID& threadID, bool adoption,
                                                     std::weak_ptr<void> lifetime) {
  binding_.requireBusStrand();
  auto route = routes_.route(threadID);
  route.subscriptionState = AgentRuntimeThreadSubscriptionState::subscribed();
  // The failure of an unsubscribe whose answer is still expected stays until that answer.
  if (!hasUnsubscribeInFlight(threadID)) route.unsubscribeFailure.reset();
  if (adoption) route.adoptionLeaseCount += 1;
  routes_.commit(std::move(route));
  unsubscribeIfUnused(threadID, std::move(lifetime));
}

void AgentRuntimeThreadSubscriptions::unsubscribeIfUnused(const ThreadID& threadID, std::weak_ptr<void> lifetime) {
  binding_.requireBusStrand();
  if (!host_.acceptsWork()) return;
  const auto stored = routes_.find(threadID);
  if (stored == nullptr) return;
  auto route = *stored;
  if (route.subscriptionState.kind() != SubscriptionCase::subscribed || !route.isReleasable() ||
      hasUnsubscribeInFlight(threadID) || tasks_.contains(threadID)) {
    return;
  }
  const VadedRequestOriginID originID{foundation::Uuid::random()};
  route.subscriptionState = AgentRuntimeThreadSubscriptionState::unsubscribing(originID);
  routes_.commit(std::move(route));
  origins_.emplace(originID, threadID);
  // Owned through its origin: it ends with its request, at the latest when the runtime stops.
  foundation::spawnTask(binding_.busStrand(), run(this, std::move(lifetime), threadID, originID), "thread unsubscribe");
  tasks_.emplace(threadID, originID);
}

boost::asio::awaitable<void> AgentRuntimeThreadSubscriptions::run(AgentRuntimeThreadSubscriptions* subscriptions,
                                                                  std::weak_ptr<void> lifetime, ThreadID threadID,
                                                                  VadedRequestOriginID originID) {
  // A bus already gone has nothing to give back; one that is there stays until the request ends.
  if (const auto alive = lifetime.lock()) co_await subscriptions->perform(std::move(threadID), originID);
}

void AgentRuntimeThreadSubscriptions::forgetTask(const ThreadID& threadID, const VadedRequestOriginID& originID) {
  const auto found = tasks_.find(threadID);
  if (found != tasks_.end() && found->second == originID) tasks_.erase(found);
}

boost::asio::awaitable<void> AgentRuntimeThreadSubscriptions::perform(ThreadID threadID, VadedRequestOriginID originID) {
  binding_.requireBusStrand();
  constexpr auto method = AgentRuntimeMethod::threadUnsubscribe;
  const auto deadline = clock_.continuousNow() + kThreadUnsubscribeTimeout;
  auto admitted = co_await commands_.acquireSlot(deadline);
  // Forgotten by a stop meanwhile: the new runtime's state is not this task's.
  if (!origins_.contains(originID)) {
    if (admitted) co_await commands_.releaseSlot();
    co_return;
  }
  if (!admitted) {
    // Nothing was sent: no answer will come.
    forgetTask(threadID, originID);
    origins_.erase(originID);
    co_await fail(threadID, originID,
                                   AgentRuntimeThreadUnsubscribeFailure::request(
                                       AgentRuntimeBusFailure::fromCommandGateFailure(method, admitted.error())));
    co_return;
  }
  VadedJSONValue params(VadedJSONObject{{"threadId", threadID.rawValue()}});
  auto answer = co_await commands_.race(method, std::move(params), originID, deadline);
  if (!origins_.contains(originID)) co_return;
  forgetTask(threadID, originID);
  if (!answer) {
    auto failure = AgentRuntimeThreadUnsubscribeFailure::request(std::move(answer.error()));
    // A request that may have run keeps its slot and origin for its late answer.
    if (!failure.requestMayHaveExecuted()) {
      co_await commands_.releaseSlot();
      origins_.erase(originID);
    }
    co_await fail(threadID, originID, std::move(failure));
    co_return;
  }
  co_await commands_.releaseSlot();
  origins_.erase(originID);
  if (isUnsubscribedAnswer(*answer)) {
    co_await complete(threadID, originID);
  } else {
    co_await fail(threadID, originID, AgentRuntimeThreadUnsubscribeFailure::invalidResponse());
  }
}

boost::asio::awaitable<bool> AgentRuntimeThreadSubscriptions::handleLateResponse(
    const VadedClientEvent::LateResponse& response) {
  binding_.requireBusStrand();
  if (!response.originID) co_return false;
  const auto originID = *response.originID;
  const auto found = origins_.find(originID);
  if (found == origins_.end()) co_return false;
  const auto threadID = found->second;
  std::optional<AgentRuntimeThreadUnsubscribeFailure> failure;
  if (const auto* error = std::get_if<VadedLateResponseOutcome::ServerError>(&response.outcome.payload())) {
    failure = AgentRuntimeThreadUnsubscribeFailure::request(AgentRuntimeBusFailure::serverError(
        AgentRuntimeMethod::threadUnsubscribe, response.id, error->code, error->message, error->data));
  } else if (!isUnsubscribedAnswer(std::get<VadedJSONValue>(response.outcome.payload()))) {
    failure = AgentRuntimeThreadUnsubscribeFailure::invalidResponse();
  }
  forgetTask(threadID, originID);
  origins_.erase(originID);
  co_await commands_.releaseSlot();
  if (failure) {
    co_await fail(threadID, originID, std::move(*failure));
  } else {
    co_await complete(threadID, originID);
  }
  co_return true;
}

boost::asio::awaitable<void> AgentRuntimeThreadSubscriptions::complete(ThreadID threadID,
                                                                       VadedRequestOriginID originID) {
  if (!routes_.contains(threadID)) co_return;
  auto route = routes_.route(threadID);
  const bool wasThisUnsubscribe = route.subscriptionState == AgentRuntimeThreadSubscriptionState::unsubscribing(originID);
  route.subscriptionState = AgentRuntimeThreadSubscriptionState::notEstablished();
  route.unsubscribeFailure.reset();
  routes_.commit(std::move(route));
  // Subscribed again meanwhile, or the outcome was unknown: the runtime no longer sends the thread's
  // events, so its consumers would wait for nothing.
  if (!wasThisUnsubscribe) {
    co_await closeThreadChannels(threadID);
  } else if (const auto generation = host_.runningGeneration()) {
    co_await host_.releaseDynamicToolThread(*generation, threadID);
  }
}

boost::asio::awaitable<void> AgentRuntimeThreadSubscriptions::fail(ThreadID threadID, VadedRequestOriginID originID,
                                                                   AgentRuntimeThreadUnsubscribeFailure failure) {
  if (!routes_.contains(threadID)) co_return;
  auto route = routes_.route(threadID);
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
  routes_.commit(std::move(route));
  co_await host_.deliverToThread(
      AgentRuntimeDelivery::routingFailure(AgentRuntimeRoutingFailure::threadUnsubscribeFailed(std::move(failure)), false),
      threadID);
}

boost::asio::awaitable<void> AgentRuntimeThreadSubscriptions::closeThreadChannels(const ThreadID& threadID) {
  const auto found = routes_.find(threadID);
  if (found == nullptr) co_return;
  const std::vector<AgentRuntimeDeliveryChannelID> channelIDs(found->deliveryChannelIDs.begin(),
                                                              found->deliveryChannelIDs.end());
  for (const auto& channelID : channelIDs) {
    co_await host_.closeThreadChannel(channelID, AgentRuntimeDeliveryChannelFailure::subscriptionInvalidated());
  }
}

void AgentRuntimeThreadSubscriptions::clear() {
  binding_.requireBusStrand();
  origins_.clear();
  tasks_.clear();
}

}  // namespace wayfern
