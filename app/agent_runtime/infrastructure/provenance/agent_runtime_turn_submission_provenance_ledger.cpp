#include "app/agent_runtime/infrastructure/provenance/agent_runtime_turn_submission_provenance_ledger.hpp"

#include <utility>

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

using Unavailability = AgentRuntimeTurnSubmissionUnavailability;
using Resolution = AgentRuntimeTurnSubmissionResolution;
using Outcome = AgentRuntimeTurnSubmissionLedgerOutcome;

// The candidate reason a disposition of `unavailable` stands for.
Unavailability candidateReason(const AgentSubmissionProvenanceIntentDisposition& disposition) {
  return disposition.unavailability() == AgentSubmissionProvenanceIntentUnavailability::shadowCapacityExceeded
             ? Unavailability::capacityExceeded
             : Unavailability::submissionSourceConflict;
}

}  // namespace

AgentRuntimeTurnSubmissionProvenanceLedger::AgentRuntimeTurnSubmissionProvenanceLedger(std::size_t maximumRecordCount)
    : maximumRecordCount_(maximumRecordCount) {
  if (maximumRecordCount == 0) {
    foundation::contractViolation("the provenance ledger needs room for at least one record");
  }
}

void AgentRuntimeTurnSubmissionProvenanceLedger::clearGenerationState() {
  candidates_.clear();
  candidateKeyByOrigin_.clear();
  turnRecords_.clear();
  observedTurnsByCandidate_.clear();
  candidateKeyByQueuedSubmission_.clear();
  candidateCapacityExceeded_ = false;
  turnRecordCapacityExceeded_ = false;
}

const AgentRuntimeSubmissionCandidateRecord* AgentRuntimeTurnSubmissionProvenanceLedger::candidate(
    const CandidateKey& key) const {
  const auto found = candidates_.find(key);
  return found == candidates_.end() ? nullptr : &found->second;
}

AgentRuntimeTurnSubmissionRecord* AgentRuntimeTurnSubmissionProvenanceLedger::turnRecord(const TurnKey& turn) {
  const auto found = turnRecords_.find(turn);
  return found == turnRecords_.end() ? nullptr : &found->second;
}

std::optional<Outcome> AgentRuntimeTurnSubmissionProvenanceLedger::createTurnRecord(const TurnKey& turn,
                                                                                   TurnRecord record) {
  if (turnRecords_.size() >= maximumRecordCount_) {
    turnRecordCapacityExceeded_ = true;
    return Outcome::capacityExceeded(maximumRecordCount_);
  }
  turnRecords_.emplace(turn, std::move(record));
  return std::nullopt;
}

void AgentRuntimeTurnSubmissionProvenanceLedger::markCandidateUnavailable(const CandidateKey& key,
                                                                          Unavailability reason) {
  const auto found = candidates_.find(key);
  if (found == candidates_.end()) return;
  found->second.unavailability = reason;
  propagate(key, reason);
}

void AgentRuntimeTurnSubmissionProvenanceLedger::makeTurnUnavailable(const TurnKey& turn, Unavailability reason) {
  TurnRecord* record = turnRecord(turn);
  if (record != nullptr && record->resolution.kind() != Resolution::Case::unavailable) {
    record->resolution = Resolution::unavailable(reason);
  }
}

void AgentRuntimeTurnSubmissionProvenanceLedger::propagate(const CandidateKey& key, Unavailability reason) {
  if (const auto observed = observedTurnsByCandidate_.find(key); observed != observedTurnsByCandidate_.end()) {
    for (const TurnKey& turn : observed->second) makeTurnUnavailable(turn, reason);
  }
  const auto found = candidates_.find(key);
  if (found == candidates_.end() || !found->second.acceptance) return;
  if (const TurnKey* accepted = found->second.acceptance->turnStartTurn()) makeTurnUnavailable(*accepted, reason);
}

void AgentRuntimeTurnSubmissionProvenanceLedger::sealInitialUserMessage(
    const TurnKey& turn, const AgentRuntimeInitialUserMessageEvidence& evidence, Resolution resolution) {
  TurnRecord* record = turnRecord(turn);
  if (record == nullptr) return;
  record->initialUserMessageSealed = true;
  record->initialUserMessage = evidence;
  record->resolution = std::move(resolution);
}

void AgentRuntimeTurnSubmissionProvenanceLedger::recordConflictingIdentity(const TurnKey& turn,
                                                                           const CandidateKey& first,
                                                                           const CandidateKey& second) {
  markCandidateUnavailable(first, Unavailability::conflictingAuthoritativeIdentity);
  markCandidateUnavailable(second, Unavailability::conflictingAuthoritativeIdentity);
  if (TurnRecord* record = turnRecord(turn)) {
    record->initialUserMessageSealed = true;
    record->resolution = Resolution::unavailable(Unavailability::conflictingAuthoritativeIdentity);
  }
}

Outcome AgentRuntimeTurnSubmissionProvenanceLedger::recordCandidate(const AgentRuntimeSubmissionOrigin& origin) {
  const CandidateKey& key = origin.candidateKey;
  if (const auto indexed = candidateKeyByOrigin_.find(origin.originID); indexed != candidateKeyByOrigin_.end()) {
    const CandidateKey known = indexed->second;
    const auto* existing = candidate(known);
    if (known == key && existing != nullptr && existing->firstOrigin == origin) return Outcome::unchanged();
    markCandidateUnavailable(known, Unavailability::conflictingRequestOrigins);
    if (key != known) markCandidateUnavailable(key, Unavailability::conflictingRequestOrigins);
    return Outcome::unavailable(Unavailability::conflictingRequestOrigins);
  }
  const bool eligible = origin.disposition.isEligible();
  if (candidates_.contains(key)) {
    // The message was submitted before by another request: neither can be trusted to be the turn's.
    const Unavailability reason =
        eligible ? Unavailability::conflictingRequestOrigins : candidateReason(origin.disposition);
    markCandidateUnavailable(key, reason);
    return Outcome::unavailable(reason);
  }
  if (candidates_.size() >= maximumRecordCount_) {
    candidateCapacityExceeded_ = true;
    return Outcome::capacityExceeded(maximumRecordCount_);
  }
  std::optional<Unavailability> reason;
  if (!eligible) reason = candidateReason(origin.disposition);
  candidates_.emplace(key, AgentRuntimeSubmissionCandidateRecord{origin, std::nullopt, reason});
  candidateKeyByOrigin_.emplace(origin.originID, key);
  return reason ? Outcome::unavailable(*reason) : Outcome::recorded();
}

Outcome AgentRuntimeTurnSubmissionProvenanceLedger::recordRequestRejected(const VadedRequestOriginID& originID) {
  const auto indexed = candidateKeyByOrigin_.find(originID);
  if (indexed == candidateKeyByOrigin_.end()) return Outcome::unchanged();
  const CandidateKey key = indexed->second;
  const auto* existing = candidate(key);
  if (existing == nullptr) return Outcome::unchanged();
  // A request cannot have been both accepted and rejected.
  const Unavailability reason = existing->firstOrigin.originID == originID && !existing->acceptance
                                    ? Unavailability::requestRejected
                                    : Unavailability::conflictingAuthoritativeIdentity;
  markCandidateUnavailable(key, reason);
  return Outcome::unavailable(reason);
}

Outcome AgentRuntimeTurnSubmissionProvenanceLedger::recordInvalidAuthoritativeResponse(
    const VadedRequestOriginID& originID) {
  const auto indexed = candidateKeyByOrigin_.find(originID);
  if (indexed == candidateKeyByOrigin_.end() || !candidates_.contains(indexed->second)) return Outcome::unchanged();
  markCandidateUnavailable(indexed->second, Unavailability::invalidAuthoritativeResponse);
  return Outcome::unavailable(Unavailability::invalidAuthoritativeResponse);
}

Outcome AgentRuntimeTurnSubmissionProvenanceLedger::recordAcceptance(
    const VadedRequestOriginID& originID, const AgentRuntimeSubmissionAcceptance& acceptance) {
  const auto indexed = candidateKeyByOrigin_.find(originID);
  if (indexed == candidateKeyByOrigin_.end()) return Outcome::unavailable(Unavailability::submissionCandidateUnavailable);
  const CandidateKey key = indexed->second;
  const auto* existing = candidate(key);
  if (existing == nullptr || existing->firstOrigin.originID != originID) {
    return Outcome::unavailable(Unavailability::submissionCandidateUnavailable);
  }
  if (existing->unavailability) return Outcome::unavailable(*existing->unavailability);
  if (existing->acceptance) {
    if (*existing->acceptance == acceptance) return associate(key);
    markCandidateUnavailable(key, Unavailability::conflictingAuthoritativeIdentity);
    return Outcome::unavailable(Unavailability::conflictingAuthoritativeIdentity);
  }
  if (auto refused = indexAcceptance(key, acceptance)) return *refused;
  // Indexing may have marked the candidate meanwhile.
  const auto found = candidates_.find(key);
  if (found == candidates_.end()) return Outcome::unavailable(Unavailability::submissionCandidateUnavailable);
  if (found->second.unavailability) return Outcome::unavailable(*found->second.unavailability);
  found->second.acceptance = acceptance;
  return associate(key);
}

std::optional<Outcome> AgentRuntimeTurnSubmissionProvenanceLedger::indexAcceptance(
    const CandidateKey& key, const AgentRuntimeSubmissionAcceptance& acceptance) {
  constexpr Unavailability conflict = Unavailability::conflictingAuthoritativeIdentity;
  if (const AgentRuntimeQueuedSubmissionID* queued = acceptance.queuedSubmissionID()) {
    const AgentRuntimeQueuedSubmissionKey queuedKey{key.generation, key.submissionKey.threadID, *queued};
    const auto indexed = candidateKeyByQueuedSubmission_.find(queuedKey);
    if (indexed != candidateKeyByQueuedSubmission_.end() && indexed->second != key) {
      const CandidateKey other = indexed->second;
      markCandidateUnavailable(other, conflict);
      markCandidateUnavailable(key, conflict);
      return Outcome::unavailable(conflict);
    }
    candidateKeyByQueuedSubmission_.insert_or_assign(queuedKey, key);
    return std::nullopt;
  }
  const TurnKey& turn = *acceptance.turnStartTurn();
  if (turn.generation != key.generation || turn.threadID != key.submissionKey.threadID) {
    markCandidateUnavailable(key, conflict);
    return Outcome::unavailable(conflict);
  }
  if (!turnRecords_.contains(turn)) {
    if (auto refused = createTurnRecord(turn, TurnRecord{})) {
      markCandidateUnavailable(key, Unavailability::capacityExceeded);
      return refused;
    }
  }
  TurnRecord& record = *turnRecord(turn);
  std::optional<CandidateKey> other;
  if (record.turnStartCandidateKey && *record.turnStartCandidateKey != key) {
    other = record.turnStartCandidateKey;
  } else if (record.initialUserMessage && record.initialUserMessage->candidateKey() != key) {
    other = record.initialUserMessage->candidateKey();
  }
  if (other) {
    recordConflictingIdentity(turn, *other, key);
    return Outcome::unavailable(conflict);
  }
  record.turnStartCandidateKey = key;
  return std::nullopt;
}

Outcome AgentRuntimeTurnSubmissionProvenanceLedger::associate(const CandidateKey& key) {
  const auto* existing = candidate(key);
  if (existing == nullptr) return Outcome::unavailable(Unavailability::submissionCandidateUnavailable);
  if (existing->unavailability) {
    const Unavailability reason = *existing->unavailability;
    propagate(key, reason);
    return Outcome::unavailable(reason);
  }
  if (!existing->acceptance) return Outcome::pending();
  static const std::unordered_set<TurnKey> none;
  const auto observedEntry = observedTurnsByCandidate_.find(key);
  const auto& observed = observedEntry == observedTurnsByCandidate_.end() ? none : observedEntry->second;
  if (const TurnKey* accepted = existing->acceptance->turnStartTurn()) {
    if (const TurnRecord* record = turnRecord(*accepted)) {
      if (auto reason = record->resolution.unavailability()) return Outcome::unavailable(*reason);
    }
    if (observed.empty()) return Outcome::pending();
    if (observed.size() == 1 && observed.contains(*accepted)) return associateTurn(key, *accepted);
    markCandidateUnavailable(key, Unavailability::conflictingAuthoritativeIdentity);
    return Outcome::unavailable(Unavailability::conflictingAuthoritativeIdentity);
  }
  if (observed.empty()) return Outcome::pending();
  if (observed.size() == 1) {
    const TurnKey only = *observed.begin();
    return associateTurn(key, only);
  }
  markCandidateUnavailable(key, Unavailability::multipleTurnsForSubmission);
  return Outcome::unavailable(Unavailability::multipleTurnsForSubmission);
}

Outcome AgentRuntimeTurnSubmissionProvenanceLedger::associateTurn(const CandidateKey& key, const TurnKey& turn) {
  TurnRecord* record = turnRecord(turn);
  if (record == nullptr) return Outcome::unavailable(Unavailability::turnNotObserved);
  const AgentRuntimeSubmissionCandidateRecord& accepted = candidates_.at(key);
  switch (record->resolution.kind()) {
    case Resolution::Case::awaitingInitialUserMessage:
    case Resolution::Case::awaitingAuthoritativeResponse: {
      if (!record->initialUserMessage) return Outcome::pending();
      const CandidateKey named = record->initialUserMessage->candidateKey();
      if (named != key) {
        recordConflictingIdentity(turn, named, key);
        return Outcome::unavailable(Unavailability::conflictingAuthoritativeIdentity);
      }
      if (record->completed) {
        record->initialUserMessageSealed = true;
        record->resolution = Resolution::unavailable(Unavailability::turnCompletedBeforeAssociation);
        return Outcome::unavailable(Unavailability::turnCompletedBeforeAssociation);
      }
      if (!record->started) return Outcome::pending();
      record->resolution = Resolution::associated(AgentRuntimeTurnSubmissionProvenance{
          turn, accepted.firstOrigin, *accepted.acceptance, record->initialUserMessage->itemIdentity});
      return Outcome::associated();
    }
    case Resolution::Case::unavailable:
      return Outcome::unavailable(*record->resolution.unavailability());
    case Resolution::Case::associated:
      break;
  }
  const AgentRuntimeTurnSubmissionProvenance& provenance = *record->resolution.provenance();
  if (provenance.origin.candidateKey == key && provenance.acceptance == *accepted.acceptance) {
    return Outcome::unchanged();
  }
  record->resolution = Resolution::unavailable(Unavailability::conflictingAuthoritativeIdentity);
  return Outcome::unavailable(Unavailability::conflictingAuthoritativeIdentity);
}

Outcome AgentRuntimeTurnSubmissionProvenanceLedger::recordTurnStarted(const TurnKey& turn) {
  TurnRecord* record = turnRecord(turn);
  if (record == nullptr) {
    TurnRecord started;
    started.started = true;
    if (auto refused = createTurnRecord(turn, std::move(started))) return *refused;
    return Outcome::recorded();
  }
  record->started = true;
  switch (record->resolution.kind()) {
    case Resolution::Case::unavailable:
      return Outcome::unavailable(*record->resolution.unavailability());
    case Resolution::Case::associated:
      return Outcome::unchanged();
    case Resolution::Case::awaitingInitialUserMessage:
    case Resolution::Case::awaitingAuthoritativeResponse:
      break;
  }
  if (!record->initialUserMessage) return Outcome::unchanged();
  const CandidateKey named = record->initialUserMessage->candidateKey();
  return associate(named);
}

Outcome AgentRuntimeTurnSubmissionProvenanceLedger::recordTurnCompleted(const TurnKey& turn) {
  constexpr Unavailability tooLate = Unavailability::turnCompletedBeforeAssociation;
  TurnRecord* record = turnRecord(turn);
  if (record == nullptr) {
    TurnRecord completed;
    completed.completed = true;
    completed.initialUserMessageSealed = true;
    completed.resolution = Resolution::unavailable(tooLate);
    if (auto refused = createTurnRecord(turn, std::move(completed))) return *refused;
    return Outcome::unavailable(tooLate);
  }
  record->completed = true;
  switch (record->resolution.kind()) {
    case Resolution::Case::awaitingInitialUserMessage:
    case Resolution::Case::awaitingAuthoritativeResponse:
      record->initialUserMessageSealed = true;
      record->resolution = Resolution::unavailable(tooLate);
      return Outcome::unavailable(tooLate);
    case Resolution::Case::unavailable:
      return Outcome::unavailable(*record->resolution.unavailability());
    case Resolution::Case::associated:
      break;
  }
  return Outcome::unchanged();
}

Outcome AgentRuntimeTurnSubmissionProvenanceLedger::recordUnavailability(const TurnKey& turn, Unavailability reason) {
  TurnRecord* record = turnRecord(turn);
  if (record != nullptr && record->initialUserMessageSealed) return Outcome::ignored();
  if (record == nullptr) {
    if (auto refused = createTurnRecord(turn, TurnRecord{})) return *refused;
    record = turnRecord(turn);
  }
  record->initialUserMessageSealed = true;
  record->resolution = Resolution::unavailable(reason);
  return Outcome::unavailable(reason);
}

Outcome AgentRuntimeTurnSubmissionProvenanceLedger::observeInitialUserMessage(
    const AgentRuntimeInitialUserMessageEvidence& evidence) {
  const TurnKey& turn = evidence.turnKey;
  TurnRecord* record = turnRecord(turn);
  if (record != nullptr && record->initialUserMessageSealed) {
    return record->initialUserMessage == evidence ? Outcome::unchanged() : Outcome::ignored();
  }
  if (record == nullptr) {
    if (auto refused = createTurnRecord(turn, TurnRecord{})) return *refused;
    record = turnRecord(turn);
  }
  if (auto reason = record->resolution.unavailability()) {
    sealInitialUserMessage(turn, evidence, Resolution::unavailable(*reason));
    return Outcome::unavailable(*reason);
  }
  const CandidateKey named = evidence.candidateKey();
  if (record->turnStartCandidateKey && *record->turnStartCandidateKey != named) {
    const CandidateKey accepted = *record->turnStartCandidateKey;
    sealInitialUserMessage(turn, evidence, Resolution::unavailable(Unavailability::conflictingAuthoritativeIdentity));
    markCandidateUnavailable(accepted, Unavailability::conflictingAuthoritativeIdentity);
    markCandidateUnavailable(named, Unavailability::conflictingAuthoritativeIdentity);
    return Outcome::unavailable(Unavailability::conflictingAuthoritativeIdentity);
  }
  const auto* submitted = candidate(named);
  if (submitted == nullptr) {
    const Unavailability reason = candidateCapacityExceeded_ ? Unavailability::capacityExceeded
                                                              : Unavailability::submissionCandidateUnavailable;
    sealInitialUserMessage(turn, evidence, Resolution::unavailable(reason));
    return Outcome::unavailable(reason);
  }
  if (submitted->unavailability) {
    const Unavailability reason = *submitted->unavailability;
    sealInitialUserMessage(turn, evidence, Resolution::unavailable(reason));
    return Outcome::unavailable(reason);
  }
  sealInitialUserMessage(turn, evidence, Resolution::awaitingAuthoritativeResponse());
  auto& observed = observedTurnsByCandidate_[named];
  observed.insert(turn);
  if (observed.size() == 1) return associate(named);
  markCandidateUnavailable(named, Unavailability::multipleTurnsForSubmission);
  return Outcome::unavailable(Unavailability::multipleTurnsForSubmission);
}

Outcome AgentRuntimeTurnSubmissionProvenanceLedger::observeResumeProjection(
    const AgentRuntimeInitialUserMessageEvidence& evidence) {
  // A turn a resume answer shows in progress has started.
  const Outcome started = recordTurnStarted(evidence.turnKey);
  const TurnRecord* record = turnRecord(evidence.turnKey);
  if (record == nullptr || !record->initialUserMessageSealed) return observeInitialUserMessage(evidence);
  if (!record->initialUserMessage) {
    if (auto reason = record->resolution.unavailability()) return Outcome::unavailable(*reason);
    return Outcome::ignored();
  }
  if (record->initialUserMessage->clientUserMessageID != evidence.clientUserMessageID) {
    const CandidateKey seen = record->initialUserMessage->candidateKey();
    recordConflictingIdentity(evidence.turnKey, seen, evidence.candidateKey());
    return Outcome::unavailable(Unavailability::conflictingAuthoritativeIdentity);
  }
  return started;  // the live evidence stays
}

AgentRuntimeTurnSubmissionResolution AgentRuntimeTurnSubmissionProvenanceLedger::resolution(const TurnKey& turn) const {
  const auto found = turnRecords_.find(turn);
  if (found != turnRecords_.end()) return found->second.resolution;
  return Resolution::unavailable(turnRecordCapacityExceeded_ ? Unavailability::capacityExceeded
                                                             : Unavailability::turnNotObserved);
}

}  // namespace wayfern
