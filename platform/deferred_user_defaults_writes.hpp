#pragma once
// DeferredUserDefaultsWrites: changes of user defaults stored on the blocking executor, so an actor's
// strand or a turn never waits for the disk. The latest value of each key is kept until it is written;
// changes made while a write runs are written after it, each key once, as its latest value. Without an
// executor every change is stored at once (in-memory defaults in tests). A change the defaults refuse
// is lost: the callers keep what they need in memory and take the defaults as its copy.
#include <map>
#include <mutex>
#include <string>

#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/checked_condition_variable.hpp"
#include "foundation/json/json.hpp"
#include "platform/user_defaults.hpp"

namespace platform {

class DeferredUserDefaultsWrites {
 public:
  // The defaults and the executor outlive the object.
  DeferredUserDefaultsWrites(UserDefaults& defaults, foundation::BlockingExecutor* blocking);
  // Waits for the writes under way, so the latest values are in the defaults.
  ~DeferredUserDefaultsWrites();
  DeferredUserDefaultsWrites(const DeferredUserDefaultsWrites&) = delete;
  DeferredUserDefaultsWrites& operator=(const DeferredUserDefaultsWrites&) = delete;

  void set(std::string key, foundation::Json value);
  // Blocks until every change is in the defaults (or its write has failed), at most a few seconds.
  void waitUntilWritten();

 private:
  // On the blocking executor: stores the unwritten values until none is left.
  void writeUnwritten();

  UserDefaults& defaults_;
  foundation::BlockingExecutor* blocking_;
  std::mutex mutex_;
  std::map<std::string, foundation::Json> unwritten_;  // mutex_
  bool writeScheduled_ = false;                        // mutex_: a write is queued or under way
  foundation::CheckedConditionVariable writeEnded_;
};

}  // namespace platform
