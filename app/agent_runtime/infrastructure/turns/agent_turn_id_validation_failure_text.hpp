#pragma once
// Text forms of the identifier validation failures that runtime failures carry as payloads.
#include <string>

#include "app/agent_ids/thread_id.hpp"

namespace wayfern {

// "Wayfern.AgentTurnIDValidationFailure.byteLimitExceeded(limit: 256, actual: 300)".
std::string agentTurnIDValidationFailureText(const AgentTurnIDValidationFailure& failure);
// "Wayfern.ThreadIDValidationFailure.emptyAppServerValue".
std::string threadIDValidationFailureText(ThreadIDValidationFailure failure);

}  // namespace wayfern
