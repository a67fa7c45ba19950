// What the bus learns from a successful answer to one of its pending commands, whether its requester
// still waits or it came late: the provenance ledger's projections of it.
#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_provenance_projection.hpp"

namespace wayfern {

void AgentRuntimeBus::applyCommandResponse(const VadedRequestOriginID& originID, const VadedJSONValue& response) {
  const auto* found = commands_.find(originID);
  if (found == nullptr) return;
  const auto& command = *found;
  turnTelemetry_.trackThreadSettings(command, response);
  projectCommandResponse(runtimeGeneration_, turnSubmissionProvenanceLedger_,
                         {command.method, command.submissionOrigin, command.runtimeGeneration, command.threadID},
                         response);
}

boost::asio::awaitable<AgentRuntimeTurnSubmissionResolution> AgentRuntimeBus::turnSubmissionResolution(
    AgentRuntimeTurnSubmissionKey turn) {
  // Spawned work must give a default-constructible value; a resolution has none.
  auto body = [self = shared_from_this(), turn = std::move(turn)]()
      -> boost::asio::awaitable<std::optional<AgentRuntimeTurnSubmissionResolution>> {
    co_return self->turnSubmissionProvenanceLedger_.resolution(turn);
  };
  auto resolution = co_await onStrand(std::move(body));
  co_return std::move(*resolution);
}

}  // namespace wayfern
