// The bus's entries for its turn records: what its provenance ledger knows of a turn's submission, and the turn telemetry's stamps on a command result.
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/core/agent_runtime_bus_core.hpp"

namespace wayfern {

VadedJSONValue AgentRuntimeBus::attachTurnTelemetryAttribution(VadedJSONValue value, int depth) const {
  return core_->records().turnTelemetry().attachToCommandResult(std::move(value), depth);
}

boost::asio::awaitable<AgentRuntimeTurnSubmissionResolution> AgentRuntimeBus::turnSubmissionResolution(
    AgentRuntimeTurnSubmissionKey turn) {
  // Spawned work must give a default-constructible value; a resolution has none.
  auto body = [self = shared_from_this(), turn = std::move(turn)]()
      -> boost::asio::awaitable<std::optional<AgentRuntimeTurnSubmissionResolution>> {
    co_return self->core_->records().provenanceLedger().resolution(turn);
  };
  auto resolution = co_await onStrand(std::move(body));
  co_return std::move(*resolution);
}

}  // namespace wayfern
