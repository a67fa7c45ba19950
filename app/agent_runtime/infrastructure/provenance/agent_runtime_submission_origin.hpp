#pragma once
// The request that submitted a user message, as the runtime bus recorded it when sending, and the
// rules by which the bus decides whether a request it registers has such an origin.
#include <cstdint>
#include <optional>
#include <string>

#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_method.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_submission_candidate_key.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_turn_submission_key.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_submission_provenance_intent.hpp"
#include "app/shared_values/agent_submission_source.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "app/agent_ids/uuid_identifiers.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_runtime/protocol/vaded_request_id.hpp"

namespace wayfern {

struct AgentRuntimeSubmissionOrigin {
  AgentRuntimeSubmissionCandidateKey candidateKey;
  VadedRequestOriginID originID;  // unique per request
  std::string bridgeRequestID;
  AgentSubmissionAttemptKind kind = AgentSubmissionAttemptKind::directTurn;
  AgentSubmissionSourceSnapshot source = AgentSubmissionSourceSnapshot::none();
  AgentSubmissionProvenanceIntentDisposition disposition = AgentSubmissionProvenanceIntentDisposition::eligible();
  AgentRuntimeMethod method = AgentRuntimeMethod::turnStart;  // turnStart or threadQueueAdd
  std::uint64_t turnLifecycleRevision = 0;  // the thread's revision when the request was sent
  friend bool operator==(const AgentRuntimeSubmissionOrigin&, const AgentRuntimeSubmissionOrigin&) = default;
};

// What the bus knows of a request when it registers it, before sending.
struct AgentRuntimeSubmissionRequest {
  VadedRequestOriginID originID;
  AgentRuntimeMethod method = AgentRuntimeMethod::turnStart;
  AgentRuntimeGeneration generation;  // the generation the request is sent under
  std::optional<AgentRuntimeGeneration> currentGeneration;  // the bus's, if it has one
  std::optional<ThreadID> threadID;
  std::optional<AgentSubmissionProvenanceIntent> intent;
  std::uint64_t turnLifecycleRevision = 0;  // of the thread's route
  std::optional<AgentTurnID> activeTurnID;  // of the thread's route
};

// The origin of a request that submits a user message; nothing when the request carries no intent,
// is sent under a stale generation, names no thread, pairs its method with the wrong kind of intent,
// or its params do not name the same "threadId" and a valid "clientUserMessageId".
std::optional<AgentRuntimeSubmissionOrigin> buildSubmissionOrigin(const AgentRuntimeSubmissionRequest& request,
                                                                  const VadedJSONValue& params);

// The running turn a "turn/steer" request steers into, whose provenance the steering message makes
// unestablishable: nothing unless the request is a steer under the current generation whose
// "expectedTurnId" equals the thread's active turn.
std::optional<AgentRuntimeTurnSubmissionKey> steeredTurnKey(const AgentRuntimeSubmissionRequest& request,
                                                            const VadedJSONValue& params);

}  // namespace wayfern
