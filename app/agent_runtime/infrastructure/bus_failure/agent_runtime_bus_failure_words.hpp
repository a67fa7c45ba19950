#pragma once
// A runtime bus failure as a person reads it: what happened to which request, in words, with the evidence
// the case holds (the method, the runtime's code and message, a limit, whether the request may have run)
// and without type names.
#include <string>

#include "app/agent_runtime/infrastructure/bus_failure/agent_runtime_bus_failure.hpp"

namespace wayfern {

// A lower-case clause without a full stop, e.g. `no answer to "skills/list" came in time`.
std::string agentRuntimeBusFailureWords(const AgentRuntimeBusFailure& failure);

}  // namespace wayfern
