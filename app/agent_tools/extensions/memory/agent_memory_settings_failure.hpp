#pragma once
// Why reading or changing the memory settings failed, or was refused. It carries no message texts: the
// settings page chooses what to show, and `isResetFailure` tells it when a failed reset may have taken
// effect all the same.
#include <string>
#include <variant>

#include "app/agent_runtime/infrastructure/bus_failure/agent_runtime_bus_failure.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery_channel_failure.hpp"
#include "app/runtime_service/agent_runtime_composition_failure.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

// The cases and what each carries.
#define AGENT_MEMORY_SETTINGS_FAILURE_CASES                                  \
  /* the agent runtime was not composed */                                   \
  ((runtimeUnavailable, AgentRuntimeCompositionFailure))                     \
  /* the bus could not open the channel, refused the request or it failed */ \
  ((runtime, AgentRuntimeBusFailure))                                        \
  /* the handle's delivery channel ended with a failure */                   \
  ((delivery, AgentRuntimeDeliveryChannelFailure))                           \
  /* an answer had another shape; names the operation */                     \
  ((responseInvalid, std::string))                                           \
  /* no agent home is known */                                               \
  ((vadedHomeUnavailable))                                                   \
  /* the configuration read holds no user layer */                           \
  ((userLayerUnavailable))                                                   \
  /* the user layer names another file, is a profile's or has no version */  \
  ((unexpectedConfigFile))                                                   \
  /* a change or reset while busy, unread or not ready */                    \
  ((mutationUnavailable))                                                    \
  /* written, but a higher layer overrides the key */                        \
  ((writeOverridden))                                                        \
  /* after the write the effective value is not the chosen one */            \
  ((effectiveValueMismatch))

class AgentMemorySettingsFailure {
 public:
  // The operations `responseInvalid` names.
  static constexpr const char* kConfigRead = "ConfigRead";
  static constexpr const char* kConfigWrite = "ConfigWrite";
  static constexpr const char* kMutation = "Mutation";
  static constexpr const char* kReset = "Reset";

  using Payload = std::variant<std::monostate, AgentRuntimeCompositionFailure, AgentRuntimeBusFailure,
                               AgentRuntimeDeliveryChannelFailure, std::string>;
  FOUNDATION_FAILURE_CASES(AgentMemorySettingsFailure, AGENT_MEMORY_SETTINGS_FAILURE_CASES);

  // The operation of `responseInvalid`, or the empty text.
  const std::string& operation() const;
  // A failed reset that may nevertheless have taken effect: an unreadable reset answer, or a bus failure
  // whose request may have run.
  bool isResetFailure() const;
  // For error reports: the case, with the bus's or channel's code where it carries one.
  std::string diagnosticCode() const;
};

}  // namespace wayfern
