#include "app/agent_runtime/infrastructure/delivery/agent_runtime_thread_subscription_state.hpp"

namespace wayfern {

using State = AgentRuntimeThreadSubscriptionState;

State State::unsubscribing(VadedRequestOriginID origin) { return {Case::unsubscribing, origin}; }
State State::outcomeUnknown(VadedRequestOriginID origin) { return {Case::outcomeUnknown, origin}; }
State State::notEstablished() { return {Case::notEstablished, std::nullopt}; }
State State::subscribed() { return {Case::subscribed, std::nullopt}; }

bool State::isUnsubscribing(const VadedRequestOriginID& origin) const {
  return kind_ == Case::unsubscribing && origin_ == origin;
}

State State::afterUnsubscribeSucceeded(const VadedRequestOriginID& origin) const {
  return isUnsubscribing(origin) ? notEstablished() : *this;
}

State State::afterUnsubscribeFailed(const VadedRequestOriginID& origin, bool requestMayHaveExecuted) const {
  if (!isUnsubscribing(origin)) return *this;
  return requestMayHaveExecuted ? outcomeUnknown(origin) : subscribed();
}

}  // namespace wayfern
