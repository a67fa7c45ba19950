#pragma once
// The needsDiagnosis objects the companion preflight answers with when the provider's report cannot stand.
#include <string>
#include <string_view>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/browser_integration/owned_runtime/preflight/preflight_pipe_drain.hpp"

namespace wayfern {

// {"status": "needsDiagnosis", "reason": reason, "stage": "companionConnectionPreflight",
//  "decisionRequired": true}, with "details" only where given.
VadedJSONValue makePreflightDiagnosis(std::string_view reason);
VadedJSONValue makePreflightDiagnosis(std::string_view reason, std::string details);

// The diagnosis of a drain of "stdout" or "stderr" that did not end `drained`.
VadedJSONValue makePipeReadDiagnosis(const PreflightPipeDrainOutcome& outcome, std::string_view channel);

// "errno=" and the number.
std::string errnoDetails(int errorNumber);

}  // namespace wayfern
