#pragma once
// Which warning the agent runtime recovery view shows, from the composed runtime and the bus's latest
// work availability: nothing while the runtime works, starts or is merely unavailable.
#include <optional>
#include <string>

#include "app/agent_runtime/bus/lifecycle/agent_runtime_work_availability.hpp"
#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

struct AgentRuntimeRecoveryBanner {
  std::string messageKey;
  bool offersRetry = false;
  friend bool operator==(const AgentRuntimeRecoveryBanner&, const AgentRuntimeRecoveryBanner&) = default;
};

// `runtimeComposed` false: the runtime service is unavailable (its composition failed).
std::optional<AgentRuntimeRecoveryBanner> agentRuntimeRecoveryBanner(
    bool runtimeComposed, const std::optional<AgentRuntimeWorkAvailability>& availability);

// The banner's text for a key in the interface language (English where it has no words of its own).
std::string agentRuntimeRecoveryText(const std::string& key, WayfernLanguage language);

}  // namespace wayfern
