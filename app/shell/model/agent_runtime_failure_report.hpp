#pragma once
// What the application files when the agent runtime newly fails: the agent-failure analytics event
// (runtime start, home) and a non-fatal error report named "agent_runtime". Any thread; returns at once.
#include "app/agent_runtime/process/lifecycle/vaded_app_server_failure.hpp"

namespace wayfern {

void reportAgentRuntimeFailure(const VadedAppServerFailure& failure);

}  // namespace wayfern
