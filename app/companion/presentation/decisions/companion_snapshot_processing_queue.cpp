#include "app/companion/presentation/decisions/companion_snapshot_processing_queue.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(CompanionSnapshotProcessingQueueFailure,
                                COMPANION_SNAPSHOT_PROCESSING_QUEUE_FAILURE_CASES);

CompanionSnapshotEnqueueOutcome CompanionSnapshotProcessingQueue::offer(const WindowSnapshot& snapshot) {
  const std::uint64_t offered = snapshot.revision;
  if (!activeRevision_) {
    activeRevision_ = offered;
    return CompanionSnapshotEnqueueOutcome::processNow{};
  }
  if (offered < *activeRevision_) return CompanionSnapshotEnqueueOutcome::stale{*activeRevision_, offered};
  // A newer waiting snapshot supersedes the offered one; an equal one is replaced by it.
  if (!queuedSnapshot_ || queuedSnapshot_->revision <= offered) queuedSnapshot_ = snapshot;
  return CompanionSnapshotEnqueueOutcome::deferred{};
}

std::expected<std::optional<WindowSnapshot>, CompanionSnapshotProcessingQueueFailure>
CompanionSnapshotProcessingQueue::complete() {
  if (!activeRevision_) return std::unexpected(CompanionSnapshotProcessingQueueFailure::completionWithoutActiveSnapshot());
  std::optional<WindowSnapshot> next = std::exchange(queuedSnapshot_, std::nullopt);
  if (next) {
    activeRevision_ = next->revision;
  } else {
    activeRevision_.reset();
  }
  return next;
}

void CompanionSnapshotProcessingQueue::clear() {
  activeRevision_.reset();
  queuedSnapshot_.reset();
}

}  // namespace wayfern
