#pragma once
// AccessibilityCallLane: where the blocking accessibility calls of one observed window run, one after
// another, never on the main context. A registration's element reads, identity checks and observer
// changes all go through its lane, so they never overlap; another window's lane runs beside it.
//
// Work must bound itself (every accessibility call has its messaging time-out) and capture what it
// touches by shared ownership: cancelling the awaiting coroutine ends its wait at once, and the work
// still runs to its end.
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <boost/asio/awaitable.hpp>

namespace foundation {
class BlockingExecutor;
}

namespace wayfern {

class AccessibilityCallLane {
 public:
  virtual ~AccessibilityCallLane() = default;
  // Ends when `work` has run; its exception reaches the caller.
  virtual boost::asio::awaitable<void> run(std::function<void()> work) = 0;
  // Queues `work` behind what is queued, without waiting for it. It must not throw.
  virtual void post(std::function<void()> work) = 0;
};

// A new lane per registration.
using AccessibilityCallLanes = std::function<std::shared_ptr<AccessibilityCallLane>()>;

// Lanes over a pool of threads: each lane's work runs on the pool, one piece at a time, and a lane
// holds no thread while it has nothing to do. The pool must outlive the lanes' work.
AccessibilityCallLanes blockingAccessibilityCallLanes(foundation::BlockingExecutor& pool);

// Runs `call` on the lane and gives its value.
template <typename Result, typename Call>
boost::asio::awaitable<Result> callOnLane(AccessibilityCallLane& lane, Call call) {
  auto result = std::make_shared<std::optional<Result>>();
  // Made apart from its await: g++ 12 destroys a temporary inside a co_await expression twice.
  auto running = lane.run([result, call = std::move(call)]() mutable { result->emplace(call()); });
  co_await std::move(running);
  co_return std::move(**result);
}

}  // namespace wayfern
