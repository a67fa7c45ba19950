#include "app/runtime_composition/agent_runtime_launch_state.hpp"

namespace wayfern {

std::string_view caseName(AgentRuntimeLaunchState::Case kind) {
  using Case = AgentRuntimeLaunchState::Case;
  switch (kind) {
    case Case::ready: return "ready";
    case Case::stopping: return "stopping";
    case Case::unavailable: return "unavailable";
    case Case::failed: return "failed";
    case Case::notStarted: return "notStarted";
    case Case::starting: return "starting";
    case Case::stopped: return "stopped";
  }
  return "unknown";
}

std::string AgentRuntimeLaunchState::plainText() const {
  std::string text(caseName(kind_));
  if (const auto* identity = this->identity()) {
    text += "(process: " + std::to_string(identity->processIdentifier) + ")";
  } else if (const auto* failure = this->failure()) {
    text += "(failure: " + failure->plainText() + ")";
  } else if (const auto* composition = std::get_if<AgentRuntimeCompositionFailure>(&payload_)) {
    text += "(failure: " + composition->plainText() + ")";
  }
  return text;
}

}  // namespace wayfern
