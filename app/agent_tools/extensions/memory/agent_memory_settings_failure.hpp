#pragma once
// Why reading or changing the memory settings failed, or was refused. It carries no message texts: the
// settings page chooses what to show, and `isResetFailure` tells it when a failed reset may have taken
// effect all the same.
#include <string>
#include <variant>

#include "app/agent_runtime/bus/failure/agent_runtime_bus_failure.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery_channel_failure.hpp"
#include "app/runtime_composition/agent_runtime_composition_failure.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/values/out_of_line_members.hpp"

namespace wayfern {

class AgentMemorySettingsFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    runtimeUnavailable,      // the agent runtime was not composed
    runtime,                 // the bus could not open the channel, refused the request or it failed
    delivery,                // the handle's delivery channel ended with a failure
    responseInvalid,         // an answer had another shape; names the operation
    vadedHomeUnavailable,    // no agent home is known
    userLayerUnavailable,    // the configuration read holds no user layer
    unexpectedConfigFile,    // the user layer names another file, is a profile's or has no version
    mutationUnavailable,     // a change or reset while busy, unread or not ready
    writeOverridden,         // written, but a higher layer overrides the key
    effectiveValueMismatch   // after the write the effective value is not the chosen one
  );

  // The operations `responseInvalid` names.
  static constexpr const char* kConfigRead = "ConfigRead";
  static constexpr const char* kConfigWrite = "ConfigWrite";
  static constexpr const char* kMutation = "Mutation";
  static constexpr const char* kReset = "Reset";

  using Payload = std::variant<std::monostate, AgentRuntimeCompositionFailure, AgentRuntimeBusFailure,
                               AgentRuntimeDeliveryChannelFailure, std::string>;

  static AgentMemorySettingsFailure runtimeUnavailable(AgentRuntimeCompositionFailure failure);
  static AgentMemorySettingsFailure runtime(AgentRuntimeBusFailure failure);
  static AgentMemorySettingsFailure delivery(AgentRuntimeDeliveryChannelFailure failure);
  static AgentMemorySettingsFailure responseInvalid(std::string operation);
  static AgentMemorySettingsFailure vadedHomeUnavailable();
  static AgentMemorySettingsFailure userLayerUnavailable();
  static AgentMemorySettingsFailure unexpectedConfigFile();
  static AgentMemorySettingsFailure mutationUnavailable();
  static AgentMemorySettingsFailure writeOverridden();
  static AgentMemorySettingsFailure effectiveValueMismatch();

  Case kind() const { return kind_; }
  const Payload& payload() const { return payload_; }
  // The operation of `responseInvalid`, or the empty text.
  const std::string& operation() const;
  // A failed reset that may nevertheless have taken effect: an unreadable reset answer, or a bus failure
  // whose request may have run.
  bool isResetFailure() const;
  // For error reports: the case, with the bus's or channel's code where it carries one.
  std::string diagnosticCode() const;

  FOUNDATION_OUT_OF_LINE_VALUE_MEMBERS(AgentMemorySettingsFailure, Payload);

 private:
  AgentMemorySettingsFailure(Case kind, Payload payload = std::monostate{});
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern
