#pragma once
// Why a web item's delivery loop stopped.
#include <utility>
#include <variant>

#include "app/agent_runtime/infrastructure/bus_failure/agent_runtime_bus_failure.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery_channel_failure.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class ConversationDeliveryLoopOutcome {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    openFailed,  // the thread's delivery channel could not be opened
    failed,      // the channel ended with a failure
    ended,
    documentChanged,
    overflow,
    javaScriptUnavailable
  );

  static ConversationDeliveryLoopOutcome openFailed(AgentRuntimeBusFailure failure) {
    return {Case::openFailed, std::move(failure)};
  }
  static ConversationDeliveryLoopOutcome failed(AgentRuntimeDeliveryChannelFailure failure) {
    return {Case::failed, std::move(failure)};
  }
  static ConversationDeliveryLoopOutcome ended() { return {Case::ended, std::monostate{}}; }
  static ConversationDeliveryLoopOutcome documentChanged() { return {Case::documentChanged, std::monostate{}}; }
  static ConversationDeliveryLoopOutcome overflow() { return {Case::overflow, std::monostate{}}; }
  static ConversationDeliveryLoopOutcome javaScriptUnavailable() {
    return {Case::javaScriptUnavailable, std::monostate{}};
  }

  Case kind() const { return kind_; }
  const AgentRuntimeBusFailure* openFailure() const { return std::get_if<AgentRuntimeBusFailure>(&payload_); }
  const AgentRuntimeDeliveryChannelFailure* channelFailure() const {
    return std::get_if<AgentRuntimeDeliveryChannelFailure>(&payload_);
  }

  friend bool operator==(const ConversationDeliveryLoopOutcome&, const ConversationDeliveryLoopOutcome&) = default;

 private:
  using Payload = std::variant<std::monostate, AgentRuntimeBusFailure, AgentRuntimeDeliveryChannelFailure>;
  ConversationDeliveryLoopOutcome(Case kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern
