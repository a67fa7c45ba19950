#pragma once
// The application-wide memory of submission attempts: the source each message was first submitted
// from, and whether later attempts of the same message agreed with it. Shared by the conversation
// commands and the runtime bus, which run on different executors, so it is guarded by a lock.
//
// Bounded: when full, a new message makes room by evicting the oldest records (by first attempt) of
// threads without a live route, which the bus keeps the store told about; only when every stored
// thread is live is the new message refused. Without eviction a long session would fill the store
// for good and no later turn could learn its source.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/agent_runtime/infrastructure/provenance/agent_submission_provenance_intent.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_submission_provenance_key.hpp"
#include "app/shared_values/agent_submission_source.hpp"

namespace wayfern {

struct AgentSubmissionAttempt {
  AgentSubmissionProvenanceKey key;
  std::string bridgeRequestID;
  AgentSubmissionAttemptKind kind = AgentSubmissionAttemptKind::directTurn;
  AgentSubmissionSourceSnapshot source = AgentSubmissionSourceSnapshot::none();
  friend bool operator==(const AgentSubmissionAttempt&, const AgentSubmissionAttempt&) = default;
};

// The first attempt whose source disagreed with the recorded one.
struct AgentSubmissionSourceConflict {
  std::string bridgeRequestID;
  AgentSubmissionAttemptKind kind = AgentSubmissionAttemptKind::directTurn;
  AgentSubmissionSourceSnapshot source = AgentSubmissionSourceSnapshot::none();
  friend bool operator==(const AgentSubmissionSourceConflict&, const AgentSubmissionSourceConflict&) = default;
};

struct AgentSubmissionProvenanceRecord {
  AgentSubmissionProvenanceKey key;
  std::string firstBridgeRequestID;
  AgentSubmissionAttemptKind firstKind = AgentSubmissionAttemptKind::directTurn;
  AgentSubmissionSourceSnapshot source = AgentSubmissionSourceSnapshot::none();  // never changes
  std::uint64_t matchingAttemptCount = 0;     // the first attempt included; saturates
  std::uint64_t conflictingAttemptCount = 0;  // saturates
  std::optional<AgentSubmissionSourceConflict> firstConflict;
  friend bool operator==(const AgentSubmissionProvenanceRecord&, const AgentSubmissionProvenanceRecord&) = default;
};

struct AgentSubmissionAttemptOutcome {
  enum class Case { recorded, matched, conflicted, matchedAfterConflict, capacityExceeded };
  Case kind = Case::recorded;
  std::size_t limit = 0;  // capacityExceeded only
  friend bool operator==(const AgentSubmissionAttemptOutcome&, const AgentSubmissionAttemptOutcome&) = default;
};

// `eligible` for recorded and matched, `sourceConflict` for conflicted and matchedAfterConflict,
// `shadowCapacityExceeded` for capacityExceeded.
AgentSubmissionProvenanceIntentDisposition provenanceIntentDisposition(const AgentSubmissionAttemptOutcome& outcome);

class AgentSubmissionProvenanceStore {
 public:
  static constexpr std::size_t kDefaultMaximumRecordCount = 4096;

  // A non-positive bound is a programming error and stops the process.
  explicit AgentSubmissionProvenanceStore(std::size_t maximumRecordCount = kDefaultMaximumRecordCount);
  AgentSubmissionProvenanceStore(const AgentSubmissionProvenanceStore&) = delete;
  AgentSubmissionProvenanceStore& operator=(const AgentSubmissionProvenanceStore&) = delete;

  // A new message in a full store evicts the oldest record whose thread has no live route; when there
  // is none, the message is refused with capacityExceeded.
  AgentSubmissionAttemptOutcome recordAttempt(const AgentSubmissionAttempt& attempt);

  // Records the attempt and builds the intent that travels with the request.
  AgentSubmissionProvenanceIntent recordIntent(const AgentSubmissionAttempt& attempt);

  std::optional<AgentSubmissionProvenanceRecord> record(const AgentSubmissionProvenanceKey& key) const;
  // Every stored key, in the order of its first attempt.
  std::vector<AgentSubmissionProvenanceKey> insertionOrder() const;
  std::size_t maximumRecordCount() const { return maximumRecordCount_; }

  // The bus's routes of the current runtime generation: a thread whose route is stored is live until
  // its route is dropped or the routes are torn down.
  void markThreadRouteLive(const ThreadID& threadID, bool live);
  void forgetLiveThreadRoutes();

 private:
  mutable std::mutex lock_;
  const std::size_t maximumRecordCount_;
  std::unordered_map<AgentSubmissionProvenanceKey, AgentSubmissionProvenanceRecord> records_;
  std::vector<AgentSubmissionProvenanceKey> insertionOrder_;
  std::unordered_set<ThreadID> threadsWithLiveRoutes_;

  // Under lock_: removes the oldest record of a thread without a live route; false when there is none.
  bool evictOldestUnroutedRecord();
};

}  // namespace wayfern
