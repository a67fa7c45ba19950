#pragma once
// Which threads the history no longer holds (deleted or archived in the agent runtime), so that what the
// application keeps per thread elsewhere can be dropped with them. A thread counts as gone only when
// the history has seen it go; a thread it knows nothing about (one just created, not yet listed) is
// never reported gone.
#include <mutex>
#include <span>
#include <unordered_set>

#include "app/agent_ids/thread_id.hpp"

namespace wayfern {

class ConversationHistoryThreadPresence {
 public:
  virtual ~ConversationHistoryThreadPresence() = default;
  // The threads among `threadIDs` known to be gone. Any thread; returns at once.
  virtual std::unordered_set<ThreadID> goneThreads(std::span<const ThreadID> threadIDs) const = 0;
};

// The threads the history saw deleted or archived during this run, as the list changes report them;
// an unarchived thread is back. Thread-safe.
class ConversationHistoryDeletedThreads final : public ConversationHistoryThreadPresence {
 public:
  void recordDeleted(const ThreadID& threadID) { recordGone(threadID); }
  void recordArchived(const ThreadID& threadID) { recordGone(threadID); }
  void recordUnarchived(const ThreadID& threadID) {
    const std::lock_guard lock(mutex_);
    gone_.erase(threadID);
  }

  std::unordered_set<ThreadID> goneThreads(std::span<const ThreadID> threadIDs) const override {
    const std::lock_guard lock(mutex_);
    std::unordered_set<ThreadID> gone;
    for (const ThreadID& threadID : threadIDs) {
      if (gone_.contains(threadID)) gone.insert(threadID);
    }
    return gone;
  }

 private:
  void recordGone(const ThreadID& threadID) {
    const std::lock_guard lock(mutex_);
    gone_.insert(threadID);
  }

  mutable std::mutex mutex_;
  std::unordered_set<ThreadID> gone_;
};

}  // namespace wayfern
