#include "app/agent_tools/extensions/memory/agent_memory_settings_failure.hpp"

#include <utility>

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(AgentMemorySettingsFailure, AGENT_MEMORY_SETTINGS_FAILURE_CASES);

const std::string& AgentMemorySettingsFailure::operation() const {
  static const std::string none;
  return kind_ == Case::responseInvalid ? std::get<std::string>(payload_) : none;
}

bool AgentMemorySettingsFailure::isResetFailure() const {
  if (kind_ == Case::responseInvalid) return operation() == kReset;
  return kind_ == Case::runtime && std::get<AgentRuntimeBusFailure>(payload_).requestMayHaveExecuted();
}

std::string AgentMemorySettingsFailure::diagnosticCode() const {
  if (kind_ == Case::runtime) return std::get<AgentRuntimeBusFailure>(payload_).diagnosticCode();
  if (kind_ == Case::responseInvalid) return operation() + "ResponseInvalid";
  return std::string(foundation::caseName(kind_));
}

}  // namespace wayfern
