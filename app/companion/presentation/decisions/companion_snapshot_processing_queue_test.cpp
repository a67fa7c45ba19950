#include "app/companion/presentation/decisions/companion_snapshot_processing_queue.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <optional>
#include <random>
#include <vector>

namespace wayfern {
namespace companion_snapshot_queue_tests {

using Outcome = CompanionSnapshotEnqueueOutcome;

const WindowObservationID kObservation = WindowObservationID::random();

WindowSnapshot snapshotAt(std::uint64_t revision, std::uint32_t geometryRevision = 0) {
  WindowSnapshot snapshot = WindowSnapshot::initial(kObservation, {7, 70});
  snapshot.revision = revision;
  snapshot.geometryRevision = {geometryRevision};
  return snapshot;
}

TEST(CompanionSnapshotProcessingQueue, OffersKeepOneActiveAndOnlyTheNewestWaiting) {
  struct QueueOfferCase {
    const char* name;
    std::vector<std::uint64_t> earlierOffers;  // the first one is active
    std::uint64_t offered;
    Outcome outcome;
    std::optional<std::uint64_t> queuedAfter;
  };
  const QueueOfferCase cases[] = {
      {"an idle queue processes at once", {}, 4, Outcome::processNow{}, std::nullopt},
      {"a newer one waits", {4}, 5, Outcome::deferred{}, 5},
      {"of a burst only the newest waits", {4, 5, 6}, 7, Outcome::deferred{}, 7},
      {"an older one is stale", {4, 5}, 3, Outcome::stale{4, 3}, 5},
      {"one older than the waiting one is dropped", {4, 7}, 6, Outcome::deferred{}, 7},
      {"the active revision again waits", {4}, 4, Outcome::deferred{}, 4},
  };
  for (const QueueOfferCase& c : cases) {
    SCOPED_TRACE(c.name);
    CompanionSnapshotProcessingQueue queue;
    for (const std::uint64_t revision : c.earlierOffers) queue.offer(snapshotAt(revision));
    EXPECT_EQ(queue.offer(snapshotAt(c.offered)), c.outcome);
    const std::uint64_t active = c.earlierOffers.empty() ? c.offered : c.earlierOffers.front();
    EXPECT_EQ(queue.activeRevision(), active);
    const auto& queued = queue.queuedSnapshot();
    EXPECT_EQ(queued ? std::optional(queued->revision) : std::nullopt, c.queuedAfter);
  }
}

TEST(CompanionSnapshotProcessingQueue, AnOfferOfTheWaitingRevisionReplacesTheWaitingSnapshot) {
  CompanionSnapshotProcessingQueue queue;
  queue.offer(snapshotAt(4));
  queue.offer(snapshotAt(7, 1));
  queue.offer(snapshotAt(7, 2));
  ASSERT_TRUE(queue.queuedSnapshot());
  EXPECT_EQ(queue.queuedSnapshot()->geometryRevision, WindowGeometryRevision{2});
}

TEST(CompanionSnapshotProcessingQueue, CompletionHandsOverTheWaitingSnapshotThenGoesIdle) {
  CompanionSnapshotProcessingQueue queue;
  queue.offer(snapshotAt(4));
  queue.offer(snapshotAt(7));

  const auto next = queue.complete();
  ASSERT_TRUE(next.has_value());
  ASSERT_TRUE(next->has_value());
  EXPECT_EQ((*next)->revision, 7u);
  EXPECT_EQ(queue.activeRevision(), 7u);
  EXPECT_FALSE(queue.queuedSnapshot());

  const auto last = queue.complete();
  ASSERT_TRUE(last.has_value());
  EXPECT_FALSE(last->has_value());
  EXPECT_FALSE(queue.activeRevision());
  EXPECT_EQ(queue.offer(snapshotAt(2)), Outcome{Outcome::processNow{}});
}

TEST(CompanionSnapshotProcessingQueue, CompletingAnIdleQueueFails) {
  CompanionSnapshotProcessingQueue queue;
  const auto result = queue.complete();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind(), CompanionSnapshotProcessingQueueFailure::Case::completionWithoutActiveSnapshot);
}

TEST(CompanionSnapshotProcessingQueue, ClearingEmptiesBothSlots) {
  CompanionSnapshotProcessingQueue queue;
  queue.offer(snapshotAt(4));
  queue.offer(snapshotAt(5));
  queue.clear();
  EXPECT_FALSE(queue.activeRevision());
  EXPECT_FALSE(queue.queuedSnapshot());
  EXPECT_FALSE(queue.complete().has_value());
}

// The queue remembers nothing once idle: across idle periods it is the coordinator's snapshot validation
// that refuses a lower revision. Within one busy period the queue itself keeps the order.
TEST(CompanionSnapshotProcessingQueue, WithinABusyPeriodRevisionsAreProcessedInOrderAndTheNewestLast) {
  std::mt19937 random(71);
  for (int run = 0; run < 200; ++run) {
    SCOPED_TRACE(run);
    CompanionSnapshotProcessingQueue queue;
    std::vector<std::uint64_t> processed;  // of the current busy period
    std::uint64_t newestOffered = 0;       // during the current busy period
    std::uint64_t revision = 10;
    const auto periodEnded = [&] {
      EXPECT_TRUE(std::ranges::is_sorted(processed));
      if (!processed.empty()) {
        EXPECT_EQ(processed.back(), newestOffered);
      }
      processed.clear();
    };
    for (int step = 0; step < 60; ++step) {
      if (random() % 3 != 0) {
        // Mostly rising, sometimes repeated, sometimes a late one.
        const std::uint64_t rise = random() % 3;
        const std::uint64_t fall = random() % 4 == 0 ? 2 : 0;
        revision = revision + rise > fall ? revision + rise - fall : 0;
        const bool idle = !queue.activeRevision();
        const Outcome outcome = queue.offer(snapshotAt(revision));
        EXPECT_EQ(std::holds_alternative<Outcome::processNow>(outcome.value), idle);
        if (idle) {
          processed.push_back(revision);
          newestOffered = revision;
        } else if (!std::holds_alternative<Outcome::stale>(outcome.value)) {
          newestOffered = std::max(newestOffered, revision);
        }
      } else if (queue.activeRevision()) {
        const auto next = queue.complete();
        ASSERT_TRUE(next.has_value());
        if (*next) {
          processed.push_back((*next)->revision);
        } else {
          periodEnded();
        }
      }
      if (queue.queuedSnapshot()) {
        ASSERT_TRUE(queue.activeRevision());
        EXPECT_GE(queue.queuedSnapshot()->revision, *queue.activeRevision());
      }
    }
    while (queue.activeRevision()) {
      const auto next = queue.complete();
      ASSERT_TRUE(next.has_value());
      if (*next) processed.push_back((*next)->revision);
    }
    periodEnded();
  }
}

}  // namespace companion_snapshot_queue_tests
}  // namespace wayfern
