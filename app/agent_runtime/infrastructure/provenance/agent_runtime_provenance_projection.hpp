#pragma once
// Reads, out of the runtime's answers and notifications, the facts that tie a turn to the
// submission that caused it, and hands each to the provenance ledger. Malformed input is the absence
// of evidence: a projection stops, or records an unavailability where the turn is known, and never
// fails. The ledger's outcomes are informational and not passed on.
//
// Each projection takes the bus's current runtime generation (none while no runtime runs) and the
// ledger the bus owns; they run on the bus's executor and never suspend.
#include <optional>
#include <string_view>

#include "app/agent_runtime/infrastructure/provenance/agent_runtime_answered_command.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_turn_submission_provenance_ledger.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "app/agent_ids/uuid_identifiers.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"

namespace wayfern {

using AgentRuntimeTurnLedgerOperation = AgentRuntimeTurnSubmissionLedgerOutcome (
    AgentRuntimeTurnSubmissionProvenanceLedger::*)(const AgentRuntimeTurnSubmissionKey&);

// The projections of one successful response to a pending command: the authoritative response
// projection, then the resume projection when the command was a "thread/resume" naming a thread.
// The bus does its telemetry bookkeeping of the response itself, before calling this.
void projectCommandResponse(const std::optional<AgentRuntimeGeneration>& currentGeneration,
                            AgentRuntimeTurnSubmissionProvenanceLedger& ledger,
                            const AgentRuntimeAnsweredCommand& command, const VadedJSONValue& response);

// The turn or queued submission that a "turn/start" or "thread/queue/add" answer names for the
// command's submission origin, recorded as its acceptance, or as an invalid authoritative response
// when the answer lacks it. Nothing for commands without an origin, of another generation or of
// another method.
void projectAuthoritativeResponse(const std::optional<AgentRuntimeGeneration>& currentGeneration,
                                  AgentRuntimeTurnSubmissionProvenanceLedger& ledger,
                                  const AgentRuntimeAnsweredCommand& command, const VadedJSONValue& response);

// The one in-progress turn of a "thread/resume" answer for `threadID` and its first user message.
void projectResumeResponse(const std::optional<AgentRuntimeGeneration>& currentGeneration,
                           AgentRuntimeTurnSubmissionProvenanceLedger& ledger, const AgentRuntimeGeneration& generation,
                           const ThreadID& threadID, const VadedJSONValue& response);

// A user-message item announced by "item/started" or "item/completed" on `threadID`.
void observeUserMessageItem(const std::optional<AgentRuntimeGeneration>& currentGeneration,
                            AgentRuntimeTurnSubmissionProvenanceLedger& ledger, std::string_view method,
                            const std::optional<ThreadID>& threadID, const VadedJSONValue& params);

// Applies `operation` (the ledger's recordTurnStarted or recordTurnCompleted) to the turn when
// `generation` is the current one.
void applyToCurrentGenerationTurn(const std::optional<AgentRuntimeGeneration>& currentGeneration,
                                  AgentRuntimeTurnSubmissionProvenanceLedger& ledger,
                                  const AgentRuntimeGeneration& generation, const ThreadID& threadID,
                                  const AgentTurnID& turnID, AgentRuntimeTurnLedgerOperation operation);

}  // namespace wayfern
