#pragma once
// The one snapshot being processed and the one waiting behind it. Processing a snapshot waits on the
// presenter and the target window, so snapshots arrive meanwhile: of a burst only the newest waits, and
// the revisions processed never go down.
#include <cstdint>
#include <expected>
#include <optional>
#include <variant>

#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

#define COMPANION_SNAPSHOT_PROCESSING_QUEUE_FAILURE_CASES ((completionWithoutActiveSnapshot))

// Processing of a snapshot ended while the queue had none active.
class CompanionSnapshotProcessingQueueFailure {
 public:
  using Payload = std::variant<std::monostate>;
  FOUNDATION_FAILURE_CASES(CompanionSnapshotProcessingQueueFailure, COMPANION_SNAPSHOT_PROCESSING_QUEUE_FAILURE_CASES);
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
};

struct CompanionSnapshotEnqueueOutcome {
  // The queue was idle: the snapshot is now the active one and the caller processes it.
  OBSERVATION_CASE(processNow, );
  // Another snapshot is being processed; the offered one waits or was superseded by a newer one.
  OBSERVATION_CASE(deferred, );
  // Older than the active one: dropped.
  OBSERVATION_CASE(stale, std::uint64_t activeRevision = 0; std::uint64_t offeredRevision = 0;);
  OBSERVATION_CASES(CompanionSnapshotEnqueueOutcome, processNow, deferred, stale);
};

class CompanionSnapshotProcessingQueue {
 public:
  // A snapshot of the active revision is not stale: it waits and is processed after the active one.
  CompanionSnapshotEnqueueOutcome offer(const WindowSnapshot& snapshot);

  // After a processed snapshot: the waiting snapshot, now active and to be processed next, or none when
  // the queue became idle.
  std::expected<std::optional<WindowSnapshot>, CompanionSnapshotProcessingQueueFailure> complete();

  // Back to empty (teardown, or processing that ended outside running).
  void clear();

  const std::optional<std::uint64_t>& activeRevision() const { return activeRevision_; }
  const std::optional<WindowSnapshot>& queuedSnapshot() const { return queuedSnapshot_; }

 private:
  std::optional<std::uint64_t> activeRevision_;
  // Only set while a revision is active, and never below it.
  std::optional<WindowSnapshot> queuedSnapshot_;
};

}  // namespace wayfern
