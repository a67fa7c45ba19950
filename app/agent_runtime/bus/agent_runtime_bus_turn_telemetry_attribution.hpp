#pragma once
// The turn telemetry the bus recorded, stamped on command results, for the conversation's deliveries.
#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"

namespace wayfern {

class AgentRuntimeBusTurnTelemetryAttribution {
 public:
  virtual ~AgentRuntimeBusTurnTelemetryAttribution() = default;

  // Stamps every turn object of a command result with the attributes recorded for it, as
  // "corvaneTalvoTelemetry" (AgentRuntimeTurnTelemetry::attachToCommandResult). Reads only the
  // attribute store: callable from any thread.
  virtual VadedJSONValue attachTurnTelemetryAttribution(VadedJSONValue value, int depth = 0) const = 0;
};

}  // namespace wayfern
