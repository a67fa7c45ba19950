#pragma once
// For tests: the main context of a desktop backend. Work posted from any thread waits in a queue until
// the test runs it with `runUntil`, which also says when what the test waits for has happened.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "foundation/testing/eventually.hpp"
#include "platform/desktop/main_context_post.hpp"

namespace platform::testing {

class PostedWork {
 public:
  MainContextPost poster() {
    return [this](std::function<void()> work) {
      {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
      }
      arrived_.notify_all();
    };
  }

  // Runs posted work until `done` holds, checking it after each piece of work and at least every
  // `recheck` (for conditions on state that changes without posting); false when `timeout` passes first.
  // The default leaves room for another program (an application starting, its windows reaching the
  // accessibility bus) on a machine loaded several times over its cores.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = foundation::testing::kWaitLimit,
                std::chrono::milliseconds recheck = std::chrono::milliseconds(50)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      runQueued();
      if (done()) return true;
      std::unique_lock lock(mutex_);
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) return false;
      arrived_.wait_until(lock, std::min(deadline, now + recheck), [&] { return !queue_.empty(); });
    }
  }

  void runQueued() {
    for (;;) {
      std::function<void()> work;
      {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return;
        work = std::move(queue_.front());
        queue_.pop_front();
      }
      work();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace platform::testing
