#pragma once
// Decides, for every turn of one runtime launch, which submitted request it belongs to. Facts arrive
// in any order (the request's registration, the runtime's answer, the turn's start and completion,
// its first user-message item live or from a resume answer); a turn is associated only when they all
// agree and exactly one turn claims the message. Every disagreement becomes a stable unavailability
// reason that never turns back into an association.
//
// A plain value without locks: the runtime bus owns it and is its only reader and writer. The bus
// clears it whenever its runtime generation changes, so the bounds apply per launch.
#include <cstddef>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "app/agent_runtime/infrastructure/provenance/agent_runtime_initial_user_message_evidence.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_queued_submission_id.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_submission_acceptance.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_submission_candidate_key.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_submission_origin.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_turn_submission_key.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_turn_submission_ledger_outcome.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_turn_submission_resolution.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_turn_submission_unavailability.hpp"
#include "app/agent_runtime/infrastructure/provenance/provenance_hashing.hpp"
#include "app/agent_runtime/protocol/vaded_request_id.hpp"

namespace wayfern {

struct AgentRuntimeQueuedSubmissionKey {
  AgentRuntimeGeneration generation;
  ThreadID threadID;
  AgentRuntimeQueuedSubmissionID queuedSubmissionID;
  friend bool operator==(const AgentRuntimeQueuedSubmissionKey&, const AgentRuntimeQueuedSubmissionKey&) = default;
};

}  // namespace wayfern

template <>
struct std::hash<wayfern::AgentRuntimeQueuedSubmissionKey> {
  std::size_t operator()(const wayfern::AgentRuntimeQueuedSubmissionKey& key) const noexcept {
    return wayfern::provenance_hashing::combinedHash(key.generation, key.threadID, key.queuedSubmissionID);
  }
};

namespace wayfern {

struct AgentRuntimeSubmissionCandidateRecord {
  AgentRuntimeSubmissionOrigin firstOrigin;  // fixed at creation
  std::optional<AgentRuntimeSubmissionAcceptance> acceptance;
  std::optional<AgentRuntimeTurnSubmissionUnavailability> unavailability;
  friend bool operator==(const AgentRuntimeSubmissionCandidateRecord&,
                         const AgentRuntimeSubmissionCandidateRecord&) = default;
};

struct AgentRuntimeTurnSubmissionRecord {
  bool started = false;
  bool completed = false;
  std::optional<AgentRuntimeSubmissionCandidateKey> turnStartCandidateKey;
  bool initialUserMessageSealed = false;  // a sealed turn keeps its first user message
  std::optional<AgentRuntimeInitialUserMessageEvidence> initialUserMessage;
  AgentRuntimeTurnSubmissionResolution resolution = AgentRuntimeTurnSubmissionResolution::awaitingInitialUserMessage();
  friend bool operator==(const AgentRuntimeTurnSubmissionRecord&, const AgentRuntimeTurnSubmissionRecord&) = default;
};

class AgentRuntimeTurnSubmissionProvenanceLedger {
 public:
  using Outcome = AgentRuntimeTurnSubmissionLedgerOutcome;
  using Unavailability = AgentRuntimeTurnSubmissionUnavailability;

  // Bound of the candidates and of the turn records, each. Zero is a programming error and stops
  // the process.
  explicit AgentRuntimeTurnSubmissionProvenanceLedger(std::size_t maximumRecordCount);

  // A request with a submission origin was registered.
  Outcome recordCandidate(const AgentRuntimeSubmissionOrigin& origin);
  // The request ended without success: an error answer, or a failure after which it cannot have run.
  Outcome recordRequestRejected(const VadedRequestOriginID& originID);
  Outcome recordAcceptance(const VadedRequestOriginID& originID, const AgentRuntimeSubmissionAcceptance& acceptance);
  // The answer lacked the expected turn or queued submission.
  Outcome recordInvalidAuthoritativeResponse(const VadedRequestOriginID& originID);
  Outcome recordTurnStarted(const AgentRuntimeTurnSubmissionKey& turn);
  Outcome recordTurnCompleted(const AgentRuntimeTurnSubmissionKey& turn);
  // The turn's first user-message item, from "item/started" or "item/completed".
  Outcome observeInitialUserMessage(const AgentRuntimeInitialUserMessageEvidence& evidence);
  // The in-progress turn of a "thread/resume" answer with its first user-message item.
  Outcome observeResumeProjection(const AgentRuntimeInitialUserMessageEvidence& evidence);
  // The turn's provenance is lost for good (a user message without client id, a resume answer
  // without a usable message, a steering message).
  Outcome recordUnavailability(const AgentRuntimeTurnSubmissionKey& turn, Unavailability reason);

  // Without a record: `capacityExceeded` once a turn record was refused in this generation, so a
  // consumer can tell loss from absence; `turnNotObserved` otherwise.
  AgentRuntimeTurnSubmissionResolution resolution(const AgentRuntimeTurnSubmissionKey& turn) const;

  // Forgets every fact and both capacity flags, keeping the bound; called on every generation change.
  void clearGenerationState();

  std::size_t maximumRecordCount() const { return maximumRecordCount_; }
  const AgentRuntimeSubmissionCandidateRecord* candidate(const AgentRuntimeSubmissionCandidateKey& key) const;
  std::size_t candidateCount() const { return candidates_.size(); }
  std::size_t turnRecordCount() const { return turnRecords_.size(); }
  bool candidateCapacityExceeded() const { return candidateCapacityExceeded_; }
  bool turnRecordCapacityExceeded() const { return turnRecordCapacityExceeded_; }

 private:
  using CandidateKey = AgentRuntimeSubmissionCandidateKey;
  using TurnKey = AgentRuntimeTurnSubmissionKey;
  using TurnRecord = AgentRuntimeTurnSubmissionRecord;

  // Creates an empty record for the turn, or refuses for capacity (and says so in the outcome).
  std::optional<Outcome> createTurnRecord(const TurnKey& turn, TurnRecord record);
  TurnRecord* turnRecord(const TurnKey& turn);
  void markCandidateUnavailable(const CandidateKey& key, Unavailability reason);
  void propagate(const CandidateKey& key, Unavailability reason);
  void makeTurnUnavailable(const TurnKey& turn, Unavailability reason);
  void sealInitialUserMessage(const TurnKey& turn, const AgentRuntimeInitialUserMessageEvidence& evidence,
                              AgentRuntimeTurnSubmissionResolution resolution);
  void recordConflictingIdentity(const TurnKey& turn, const CandidateKey& first, const CandidateKey& second);
  std::optional<Outcome> indexAcceptance(const CandidateKey& key, const AgentRuntimeSubmissionAcceptance& acceptance);
  Outcome associate(const CandidateKey& key);
  Outcome associateTurn(const CandidateKey& key, const TurnKey& turn);

  std::size_t maximumRecordCount_;
  std::unordered_map<CandidateKey, AgentRuntimeSubmissionCandidateRecord> candidates_;
  std::unordered_map<VadedRequestOriginID, CandidateKey> candidateKeyByOrigin_;
  std::unordered_map<TurnKey, TurnRecord> turnRecords_;
  std::unordered_map<CandidateKey, std::unordered_set<TurnKey>> observedTurnsByCandidate_;
  std::unordered_map<AgentRuntimeQueuedSubmissionKey, CandidateKey> candidateKeyByQueuedSubmission_;
  bool candidateCapacityExceeded_ = false;
  bool turnRecordCapacityExceeded_ = false;
};

}  // namespace wayfern
