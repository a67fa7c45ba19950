#include "app/agent_runtime/bus/provenance/agent_runtime_turn_records.hpp"

#include <utility>

#include "app/agent_runtime/infrastructure/provenance/agent_runtime_provenance_projection.hpp"

namespace wayfern {

AgentRuntimeTurnRecords::AgentRuntimeTurnRecords(AgentRuntimeBusStrandBinding binding, Parts parts,
                                                 const AgentRuntimeThreadRoutes& routes)
    : binding_(binding),
      provenanceStore_(std::move(parts.provenanceStore)),
      provenanceLedger_(parts.provenanceRecordLimit),
      turnTelemetry_(binding, std::move(parts.turnTelemetryStore), std::move(parts.recordedModelService)),
      errorTelemetry_(binding, std::move(parts.reportError), turnTelemetry_, routes) {}

void AgentRuntimeTurnRecords::applyCommandResponse(const AgentRuntimePendingCommand& command,
                                                   const VadedJSONValue& response,
                                                   const std::optional<AgentRuntimeGeneration>& running) {
  binding_.requireBusStrand();
  turnTelemetry_.trackThreadSettings(command, response);
  projectCommandResponse(running, provenanceLedger_,
                         {command.method, command.submissionOrigin, command.runtimeGeneration, command.threadID},
                         response);
}

std::optional<AgentSubmissionSourceSnapshot> AgentRuntimeTurnRecords::submissionSource(
    const AgentRuntimeTurnCompletion& turn) const {
  binding_.requireBusStrand();
  const auto resolution = provenanceLedger_.resolution({turn.generation, turn.threadID, turn.turnID});
  if (const auto* provenance = resolution.provenance()) return provenance->origin.source;
  return std::nullopt;
}

void AgentRuntimeTurnRecords::forgetLaunch() {
  binding_.requireBusStrand();
  provenanceLedger_.clearGenerationState();
  turnTelemetry_.forgetLaunch();
}

}  // namespace wayfern
