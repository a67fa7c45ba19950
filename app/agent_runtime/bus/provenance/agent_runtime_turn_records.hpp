#pragma once
// AgentRuntimeTurnRecords: what the bus records of its turns besides the routes. The submission
// provenance (the store the conversation items share, and the ledger of which message started which
// turn), the turn telemetry's attributes, and the error telemetry that reports through the bus's
// reporter, attributed from both.
//
// Bound to the bus's strand: the bus's core calls it from its own bodies.
#include <cstddef>
#include <memory>
#include <optional>

#include "app/agent_runtime/bus/agent_runtime_error_report.hpp"
#include "app/agent_runtime/bus/commands/agent_runtime_pending_command.hpp"
#include "app/agent_runtime/bus/lifecycle/agent_runtime_bus_strand_binding.hpp"
#include "app/agent_runtime/bus/routes/agent_runtime_thread_routes.hpp"
#include "app/agent_runtime/bus/telemetry/agent_runtime_error_telemetry.hpp"
#include "app/agent_runtime/bus/telemetry/agent_runtime_turn_telemetry.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_turn_submission_provenance_ledger.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_submission_provenance_store.hpp"
#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_completion.hpp"

namespace wayfern {

class AgentRuntimeTurnRecords {
 public:
  struct Parts {
    // Never empty.
    std::shared_ptr<AgentSubmissionProvenanceStore> provenanceStore;
    // Bound of the ledger's candidates and turn records, each.
    std::size_t provenanceRecordLimit;
    std::shared_ptr<CorvaneTalvoTurnTelemetryStore> turnTelemetryStore;
    AgentRuntimeTurnTelemetry::RecordedModelService recordedModelService;
    AgentRuntimeErrorReporter reportError;
  };

  // The routes outlive this object; the error telemetry reads them.
  AgentRuntimeTurnRecords(AgentRuntimeBusStrandBinding binding, Parts parts, const AgentRuntimeThreadRoutes& routes);

  // Set at creation, never replaced: the conversation items share it with the bus.
  const std::shared_ptr<AgentSubmissionProvenanceStore>& provenanceStore() const { return provenanceStore_; }
  AgentRuntimeTurnSubmissionProvenanceLedger& provenanceLedger() { return provenanceLedger_; }
  const AgentRuntimeTurnSubmissionProvenanceLedger& provenanceLedger() const { return provenanceLedger_; }
  AgentRuntimeTurnTelemetry& turnTelemetry() { return turnTelemetry_; }
  AgentRuntimeErrorTelemetry& errorTelemetry() { return errorTelemetry_; }
  const AgentRuntimeErrorTelemetry& errorTelemetry() const { return errorTelemetry_; }

  // A successful answer to a pending command, whether its requester still waits or it came late: the
  // thread settings it reports, and the provenance ledger's projections of it.
  void applyCommandResponse(const AgentRuntimePendingCommand& command, const VadedJSONValue& response,
                            const std::optional<AgentRuntimeGeneration>& running);
  // Where the turn's message was submitted from, as the provenance ledger knows it.
  std::optional<AgentSubmissionSourceSnapshot> submissionSource(const AgentRuntimeTurnCompletion& turn) const;
  // A launch ended: nothing of its turns is lent to the next launch's.
  void forgetLaunch();

 private:
  const AgentRuntimeBusStrandBinding binding_;
  const std::shared_ptr<AgentSubmissionProvenanceStore> provenanceStore_;
  AgentRuntimeTurnSubmissionProvenanceLedger provenanceLedger_;
  AgentRuntimeTurnTelemetry turnTelemetry_;
  // Declared after the turn telemetry it reads; holds the reporter.
  AgentRuntimeErrorTelemetry errorTelemetry_;
};

}  // namespace wayfern
