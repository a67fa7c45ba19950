#include "app/windows/accessibility_source/accessibility_call_lane.hpp"

#include <deque>
#include <mutex>

#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/one_shot.hpp"

namespace wayfern {
namespace {

class BlockingAccessibilityCallLane final : public AccessibilityCallLane,
                                            public std::enable_shared_from_this<BlockingAccessibilityCallLane> {
 public:
  explicit BlockingAccessibilityCallLane(foundation::BlockingExecutor& pool) : pool_(pool) {}

  boost::asio::awaitable<void> run(std::function<void()> work) override {
    auto done = std::make_shared<foundation::OneShot<std::exception_ptr>>();
    post([done, work = std::move(work)]() {
      try {
        work();
        done->resume(nullptr);
      } catch (...) {
        done->resume(std::current_exception());
      }
    });
    if (auto failure = co_await done->wait()) std::rethrow_exception(failure);
  }

  void post(std::function<void()> work) override {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(work));
      if (draining_) return;
      draining_ = true;
    }
    pool_.post([lane = shared_from_this()] { lane->drain(); });
  }

 private:
  // On a pool thread: runs the queue empty, then gives the thread back.
  void drain() {
    for (;;) {
      std::function<void()> work;
      {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) {
          draining_ = false;
          return;
        }
        work = std::move(queue_.front());
        queue_.pop_front();
      }
      work();
    }
  }

  foundation::BlockingExecutor& pool_;
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  bool draining_ = false;
};

}  // namespace

AccessibilityCallLanes blockingAccessibilityCallLanes(foundation::BlockingExecutor& pool) {
  return [&pool]() -> std::shared_ptr<AccessibilityCallLane> {
    return std::make_shared<BlockingAccessibilityCallLane>(pool);
  };
}

}  // namespace wayfern
