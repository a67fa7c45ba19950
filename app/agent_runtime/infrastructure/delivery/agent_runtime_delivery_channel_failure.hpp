#pragma once
// Why a delivery channel ended. The first end of a channel wins and stays: every later receive
// fails with the same failure.
#include <optional>
#include <utility>

#include "app/agent_runtime/client/vaded_client_failure.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class AgentRuntimeDeliveryChannelFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
                               transport,                // the app-server client failed
                               overflow,                 // a delivery found the buffer holding `capacity` items
                               subscriptionInvalidated,  // the thread's subscription ended
                               runtimeStopped);          // the runtime's event stream ended or the bus stopped

  static AgentRuntimeDeliveryChannelFailure transport(VadedClientFailure failure) {
    return AgentRuntimeDeliveryChannelFailure(Case::transport, std::move(failure));
  }
  static AgentRuntimeDeliveryChannelFailure overflow() { return AgentRuntimeDeliveryChannelFailure(Case::overflow); }
  static AgentRuntimeDeliveryChannelFailure subscriptionInvalidated() {
    return AgentRuntimeDeliveryChannelFailure(Case::subscriptionInvalidated);
  }
  static AgentRuntimeDeliveryChannelFailure runtimeStopped() {
    return AgentRuntimeDeliveryChannelFailure(Case::runtimeStopped);
  }

  Case kind() const { return kind_; }
  // The client failure of `transport`; nothing for the other cases.
  const std::optional<VadedClientFailure>& clientFailure() const { return clientFailure_; }

  friend bool operator==(const AgentRuntimeDeliveryChannelFailure&, const AgentRuntimeDeliveryChannelFailure&) =
      default;

 private:
  explicit AgentRuntimeDeliveryChannelFailure(Case kind, std::optional<VadedClientFailure> failure = std::nullopt)
      : kind_(kind), clientFailure_(std::move(failure)) {}
  Case kind_;
  std::optional<VadedClientFailure> clientFailure_;
};

}  // namespace wayfern
