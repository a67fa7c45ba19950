#include "app/agent_tools/personalization/agent_personalization_failure.hpp"

namespace wayfern {

std::string_view agentPersonalizationFailureName(AgentPersonalizationFailure failure) {
  return foundation::caseName(failure);
}

}  // namespace wayfern
