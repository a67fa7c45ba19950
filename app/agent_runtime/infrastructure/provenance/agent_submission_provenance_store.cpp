#include "app/agent_runtime/infrastructure/provenance/agent_submission_provenance_store.hpp"

#include <algorithm>
#include <limits>

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

void addSaturating(std::uint64_t& count) {
  if (count != std::numeric_limits<std::uint64_t>::max()) ++count;
}

}  // namespace

AgentSubmissionProvenanceIntentDisposition provenanceIntentDisposition(const AgentSubmissionAttemptOutcome& outcome) {
  using Case = AgentSubmissionAttemptOutcome::Case;
  switch (outcome.kind) {
    case Case::recorded:
    case Case::matched:
      return AgentSubmissionProvenanceIntentDisposition::eligible();
    case Case::conflicted:
    case Case::matchedAfterConflict:
      return AgentSubmissionProvenanceIntentDisposition::unavailable(
          AgentSubmissionProvenanceIntentUnavailability::sourceConflict);
    case Case::capacityExceeded:
      break;
  }
  return AgentSubmissionProvenanceIntentDisposition::unavailable(
      AgentSubmissionProvenanceIntentUnavailability::shadowCapacityExceeded);
}

AgentSubmissionProvenanceStore::AgentSubmissionProvenanceStore(std::size_t maximumRecordCount)
    : maximumRecordCount_(maximumRecordCount) {
  if (maximumRecordCount == 0) foundation::contractViolation("the provenance store needs room for at least one record");
}

AgentSubmissionAttemptOutcome AgentSubmissionProvenanceStore::recordAttempt(const AgentSubmissionAttempt& attempt) {
  using Case = AgentSubmissionAttemptOutcome::Case;
  const std::lock_guard guard(lock_);
  if (const auto found = records_.find(attempt.key); found != records_.end()) {
    AgentSubmissionProvenanceRecord& record = found->second;
    if (record.source == attempt.source) {
      addSaturating(record.matchingAttemptCount);
      return {record.conflictingAttemptCount == 0 ? Case::matched : Case::matchedAfterConflict};
    }
    addSaturating(record.conflictingAttemptCount);
    if (!record.firstConflict) {
      record.firstConflict = AgentSubmissionSourceConflict{attempt.bridgeRequestID, attempt.kind, attempt.source};
    }
    return {Case::conflicted};
  }
  if (records_.size() >= maximumRecordCount_ && !evictOldestUnroutedRecord()) {
    return {Case::capacityExceeded, maximumRecordCount_};
  }
  records_.emplace(attempt.key, AgentSubmissionProvenanceRecord{attempt.key, attempt.bridgeRequestID, attempt.kind,
                                                                attempt.source, 1, 0, std::nullopt});
  insertionOrder_.push_back(attempt.key);
  return {Case::recorded};
}

AgentSubmissionProvenanceIntent AgentSubmissionProvenanceStore::recordIntent(const AgentSubmissionAttempt& attempt) {
  const AgentSubmissionAttemptOutcome outcome = recordAttempt(attempt);
  return {attempt.bridgeRequestID, attempt.kind, attempt.source, provenanceIntentDisposition(outcome)};
}

std::optional<AgentSubmissionProvenanceRecord> AgentSubmissionProvenanceStore::record(
    const AgentSubmissionProvenanceKey& key) const {
  const std::lock_guard guard(lock_);
  const auto found = records_.find(key);
  if (found == records_.end()) return std::nullopt;
  return found->second;
}

bool AgentSubmissionProvenanceStore::evictOldestUnroutedRecord() {
  const auto oldest = std::ranges::find_if(
      insertionOrder_, [this](const auto& key) { return !threadsWithLiveRoutes_.contains(key.threadID); });
  if (oldest == insertionOrder_.end()) return false;
  records_.erase(*oldest);
  insertionOrder_.erase(oldest);
  return true;
}

void AgentSubmissionProvenanceStore::markThreadRouteLive(const ThreadID& threadID, bool live) {
  const std::lock_guard guard(lock_);
  if (live) {
    threadsWithLiveRoutes_.insert(threadID);
  } else {
    threadsWithLiveRoutes_.erase(threadID);
  }
}

void AgentSubmissionProvenanceStore::forgetLiveThreadRoutes() {
  const std::lock_guard guard(lock_);
  threadsWithLiveRoutes_.clear();
}

std::vector<AgentSubmissionProvenanceKey> AgentSubmissionProvenanceStore::insertionOrder() const {
  const std::lock_guard guard(lock_);
  return insertionOrder_;
}

}  // namespace wayfern
