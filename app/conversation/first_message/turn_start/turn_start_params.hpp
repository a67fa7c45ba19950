#pragma once
// The page's turn-start params and the provenance that travels with the turn.
#include <optional>
#include <string>

#include "app/agent_runtime/infrastructure/provenance/agent_submission_provenance_store.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

// Exactly "clientUserMessageId" (a non-empty string) and "input" (an array).
bool isValidTurnStartParams(const foundation::Json& params);

// Records the submission in `store` and gives the intent for the bus; none when the client id is
// longer than the provenance limit (the turn still starts). `params` must be valid turn-start params.
std::optional<AgentSubmissionProvenanceIntent> recordTurnProvenance(AgentSubmissionProvenanceStore& store,
                                                                    const ThreadID& threadID,
                                                                    const foundation::Json& params,
                                                                    std::string bridgeRequestID,
                                                                    AgentSubmissionAttemptKind kind,
                                                                    AgentSubmissionSourceSnapshot source);

}  // namespace wayfern
