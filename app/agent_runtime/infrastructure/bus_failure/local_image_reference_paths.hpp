#pragma once
// The local image paths a turn's input names, in input order, for the turn commands to authorise
// before they send the turn. The paths are returned as given: whether they exist is the authoriser's
// question.
#include <expected>
#include <string>
#include <vector>

#include "app/agent_runtime/infrastructure/bus_failure/agent_runtime_bus_failure.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_method.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"

namespace wayfern {

// Fails with invalidPayload naming `method`: turnInputMustBeArray when the params have no "input"
// array, invalidAbsolutePath when a "localImage" element has no text "path".
std::expected<std::vector<std::string>, AgentRuntimeBusFailure> localImageReferencePaths(const VadedJSONValue& params,
                                                                                         AgentRuntimeMethod method);

}  // namespace wayfern
