#pragma once
// AgentRuntimeTurnTelemetry: the attributes the conversation page reports turns with (model, model
// service, effort, permission profile, agent mode, where the message came from). It keeps what each
// thread's settings say, the attributes of each thread's turn start in progress and those of each
// running turn, records a turn's attributes in the attribute store as it starts so they outlive it,
// and stamps turn notifications and the turns of command results with them as
// "corvaneTalvoTelemetry".
//
// Bound to the bus's strand: the bus calls it from its own bodies; only `attachToCommandResult` may be
// called from any thread, as it reads the attribute store alone.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <functional>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/bus/commands/agent_runtime_pending_command.hpp"
#include "app/agent_runtime/bus/lifecycle/agent_runtime_bus_strand_binding.hpp"
#include "app/agent_runtime/bus/telemetry/corvane_talvo_turn_telemetry_store.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_turn_submission_provenance_ledger.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_submission_provenance_intent.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_ids/thread_id.hpp"

namespace wayfern {

class AgentRuntimeTurnTelemetry {
 public:
  using Attributes = CorvaneTalvoTurnTelemetryStore::Attributes;
  // The service the conversation's record names for a thread: "corvane" or "vodidud"; "unknown" when
  // the record cannot be read; nothing when it names neither.
  using RecordedModelService = std::function<boost::asio::awaitable<std::optional<std::string>>(std::string threadID)>;

  // Without a store nothing outlives its turn; without conversation records a turn nobody recorded
  // keeps the service its thread's settings name.
  AgentRuntimeTurnTelemetry(AgentRuntimeBusStrandBinding binding, std::shared_ptr<CorvaneTalvoTurnTelemetryStore> store,
                            RecordedModelService recordedModelService);

  // The params a notification is routed with: turn notifications carry their turn's attributes (a
  // completing turn also where it was submitted from, when `ledger` knows it under `generation`);
  // thread settings updates and the browser tool's targets are taken note of.
  boost::asio::awaitable<std::optional<VadedJSONValue>> attachToNotification(
      const std::string& method, std::optional<VadedJSONValue> params,
      const std::optional<AgentRuntimeGeneration>& generation, const AgentRuntimeTurnSubmissionProvenanceLedger& ledger);
  // Stamps every turn object of a command result (one with a text "id", "items" and "status") with the
  // attributes recorded for it; looks only through "thread", "turn", "turns", "data" and arrays, no
  // deeper than five levels below `depth`. Callable from any thread.
  VadedJSONValue attachToCommandResult(VadedJSONValue value, int depth) const;
  // Thread settings from a successful answer to a pending "thread/start", "thread/resume" or
  // "thread/settings/update".
  void trackThreadSettings(const AgentRuntimePendingCommand& command, const VadedJSONValue& result);
  // The turn start of the thread now on its way: the thread's settings, the params' model choices, the
  // model service and where the message came from. Withdrawn when the start cannot have run.
  void notePendingTurn(const ThreadID& threadID, const VadedJSONValue& params, std::string_view modelService,
                       const std::optional<AgentSubmissionProvenanceIntent>& intent);
  void withdrawPendingTurn(const ThreadID& threadID);
  // What the turn started with: the running turn's attributes, else the recorded ones.
  Attributes turnAttributes(std::string_view turnID) const;
  // The attribute store; none when nothing outlives its turn.
  const std::shared_ptr<CorvaneTalvoTurnTelemetryStore>& store() const { return store_; }
  // A turn of an ended launch never completes: nothing of it is lent to the next launch's turns.
  void forgetLaunch();

 private:
  void applyThreadSettings(const VadedJSONObject& settings, const std::string& threadID);
  void attachSubmissionSource(const std::string& threadID, const std::string& turnID,
                              const std::optional<AgentRuntimeGeneration>& generation,
                              const AgentRuntimeTurnSubmissionProvenanceLedger& ledger);
  Attributes recordedAttributes(std::string_view turnID) const;
  void record(const Attributes& attributes, std::string_view turnID);

  const AgentRuntimeBusStrandBinding binding_;
  const std::shared_ptr<CorvaneTalvoTurnTelemetryStore> store_;
  const RecordedModelService recordedModelService_;
  // Last known per thread, and those of the turn start in progress per thread.
  std::unordered_map<std::string, Attributes> threadSettings_;
  std::unordered_map<std::string, Attributes> pendingTurns_;
  // Of the turns between "turn/started" and "turn/completed", by turn id.
  std::unordered_map<std::string, Attributes> activeTurns_;
};

}  // namespace wayfern
