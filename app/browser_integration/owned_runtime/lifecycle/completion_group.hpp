#pragma once
// Counts the pieces of work still running (the accept loop, each connection handler, each installed read
// source) so that stopping can wait until every one of them has ended.
#include <condition_variable>
#include <mutex>

namespace wayfern {

class CompletionGroup {
 public:
  void enter() {
    std::lock_guard lock(mutex_);
    ++running_;
  }
  void leave() {
    std::lock_guard lock(mutex_);
    if (--running_ == 0) ended_.notify_all();
  }
  // Blocks until every entered piece has left.
  void wait() {
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return running_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  int running_ = 0;
};

}  // namespace wayfern
