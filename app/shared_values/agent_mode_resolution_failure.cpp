#include "app/shared_values/agent_mode_resolution_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(AgentModeResolutionFailure, AGENT_MODE_RESOLUTION_FAILURE_CASES);

}  // namespace wayfern
