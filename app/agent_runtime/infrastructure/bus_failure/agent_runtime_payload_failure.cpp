#include "app/agent_runtime/infrastructure/bus_failure/agent_runtime_payload_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(AgentRuntimePayloadFailure, AGENT_RUNTIME_PAYLOAD_FAILURE_CASES);

}  // namespace wayfern
