#pragma once
// Whether the bus holds the app-server's subscription to a thread, and how an unsubscribe's answer
// moves it. An answer for another unsubscribe than the one in flight changes nothing.
#include <optional>

#include "app/agent_runtime/protocol/vaded_request_id.hpp"

namespace wayfern {

class AgentRuntimeThreadSubscriptionState {
 public:
  enum class Case { unsubscribing, outcomeUnknown, notEstablished, subscribed };

  // A "thread/unsubscribe" with this origin is in flight.
  static AgentRuntimeThreadSubscriptionState unsubscribing(VadedRequestOriginID origin);
  // That request failed and may have run: the runtime may or may not still send the thread's events.
  static AgentRuntimeThreadSubscriptionState outcomeUnknown(VadedRequestOriginID origin);
  static AgentRuntimeThreadSubscriptionState notEstablished();
  static AgentRuntimeThreadSubscriptionState subscribed();

  Case kind() const { return kind_; }
  // The unsubscribe's origin for `unsubscribing` and `outcomeUnknown`.
  const std::optional<VadedRequestOriginID>& origin() const { return origin_; }

  // `notEstablished` when this is `unsubscribing` with `origin`; otherwise unchanged.
  AgentRuntimeThreadSubscriptionState afterUnsubscribeSucceeded(const VadedRequestOriginID& origin) const;
  // When this is `unsubscribing` with `origin`: `outcomeUnknown` with it when the request may have
  // run, else `subscribed` again. Otherwise unchanged.
  AgentRuntimeThreadSubscriptionState afterUnsubscribeFailed(const VadedRequestOriginID& origin,
                                                             bool requestMayHaveExecuted) const;

  friend bool operator==(const AgentRuntimeThreadSubscriptionState&,
                         const AgentRuntimeThreadSubscriptionState&) = default;

 private:
  AgentRuntimeThreadSubscriptionState(Case kind, std::optional<VadedRequestOriginID> origin)
      : kind_(kind), origin_(origin) {}
  bool isUnsubscribing(const VadedRequestOriginID& origin) const;
  Case kind_;
  std::optional<VadedRequestOriginID> origin_;
};

}  // namespace wayfern
