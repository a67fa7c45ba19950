#pragma once
// AgentRuntimeErrorTelemetry: runtime error telemetry. Failures the runtime reports only as data
// (error notifications, failed turns and tool items, MCP servers that fail), failures of the bus's own
// routing, an event stream that ended on its own and dynamic tool calls that failed become one
// non-fatal report each, attributed to the thread, turn and model service concerned. Reporting runs
// beside the normal path and never blocks or fails it.
//
// It holds the bus's error reporter, through which every report of the bus goes. Bound to the bus's
// strand: the bus calls it from its own bodies; it reads the turn telemetry and the thread routes.
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_error_report.hpp"
#include "app/agent_runtime/bus/lifecycle/agent_runtime_bus_strand_binding.hpp"
#include "app/agent_runtime/bus/routes/agent_runtime_thread_routes.hpp"
#include "app/agent_runtime/bus/telemetry/agent_runtime_turn_telemetry.hpp"
#include "app/agent_runtime/client/vaded_client_failure.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_routing_failure.hpp"
#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_call.hpp"
#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_dispatch_failure.hpp"
#include "app/agent_ids/uuid_identifiers.hpp"

namespace wayfern {

class AgentRuntimeErrorTelemetry {
 public:
  // The turn telemetry and the routes outlive this object.
  AgentRuntimeErrorTelemetry(AgentRuntimeBusStrandBinding binding, AgentRuntimeErrorReporter reportError,
                             const AgentRuntimeTurnTelemetry& turnTelemetry, const AgentRuntimeThreadRoutes& routes);

  const AgentRuntimeErrorReporter& reporter() const { return reportError_; }
  // Reports as it stands; from any thread.
  void report(AgentRuntimeErrorReport report) const { reportError_(std::move(report)); }

  // A notification the runtime sent: reported when it says something failed.
  void reportNotification(const std::string& method, const std::optional<VadedJSONValue>& params) const;
  // A failure of the bus's routing, under the running generation, if any.
  void reportRoutingFailure(const AgentRuntimeRoutingFailure& failure, const std::optional<ThreadID>& threadID,
                            const std::optional<AgentRuntimeGeneration>& generation) const;
  // The event stream ended on its own (with a failure, or nothing for a plain end), with the turns
  // that were running; a cancelled receive is not reported.
  void reportEventStreamEnd(const std::optional<VadedClientFailure>& failure,
                            const std::optional<AgentRuntimeGeneration>& generation) const;
  // A dynamic tool call that failed or could not be answered; a successful one is not reported.
  void reportDynamicToolCallFailure(const AgentRuntimeDynamicToolCall& call,
                                    const AgentRuntimeDynamicToolOutcome& outcome) const;

 private:
  std::map<std::string, std::string> attribution(const std::optional<std::string>& threadID,
                                                 const std::optional<std::string>& turnID) const;
  void reportRuntimeError(const VadedJSONValue& value, std::string operation, std::optional<std::string> code,
                          std::map<std::string, std::string> attributes) const;

  const AgentRuntimeBusStrandBinding binding_;
  const AgentRuntimeErrorReporter reportError_;
  const AgentRuntimeTurnTelemetry& turnTelemetry_;
  const AgentRuntimeThreadRoutes& routes_;
};

}  // namespace wayfern
