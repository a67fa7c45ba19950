#pragma once
// Which threads the history no longer holds (deleted in the agent runtime), so that what the
// application keeps per thread elsewhere can be dropped with them. A thread counts as gone only when
// the history has seen it go; a thread it knows nothing about is never reported gone.
#include <mutex>
#include <span>
#include <unordered_set>

#include "app/agent_runtime/model/thread_id.hpp"

namespace wayfern {

class ConversationHistoryThreadPresence {
 public:
  virtual ~ConversationHistoryThreadPresence() = default;
  // The threads among `threadIDs` known to be gone. Any thread; returns at once.
  virtual std::unordered_set<ThreadID> goneThreads(std::span<const ThreadID> threadIDs) const = 0;
};

// The threads the history saw deleted during this run, as the list changes report them. Thread-safe.
class ConversationHistoryDeletedThreads final : public ConversationHistoryThreadPresence {
 public:
  void recordDeleted(const ThreadID& threadID) {
    const std::lock_guard lock(mutex_);
    deleted_.insert(threadID);
  }

  std::unordered_set<ThreadID> goneThreads(std::span<const ThreadID> threadIDs) const override {
    const std::lock_guard lock(mutex_);
    std::unordered_set<ThreadID> gone;
    for (const ThreadID& threadID : threadIDs) {
      if (deleted_.contains(threadID)) gone.insert(threadID);
    }
    return gone;
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_set<ThreadID> deleted_;
};

}  // namespace wayfern
