#pragma once
// CheckedConditionVariable: a std::condition_variable whose waits are checked like every other blocking
// call (see blocking_restriction.hpp): a wait on an actor's strand or on the GTK main thread stops a
// debug build at the wait, naming its caller, instead of stalling the loop it runs on. Notifying never
// blocks and is not checked. Every wait takes its predicate: a wait without one wakes spuriously.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <source_location>
#include <utility>

#include "foundation/contract/blocking_restriction.hpp"

namespace foundation {

class CheckedConditionVariable {
 public:
  CheckedConditionVariable() = default;
  CheckedConditionVariable(const CheckedConditionVariable&) = delete;
  CheckedConditionVariable& operator=(const CheckedConditionVariable&) = delete;

  void notify_one() noexcept { condition_.notify_one(); }
  void notify_all() noexcept { condition_.notify_all(); }

  template <typename Predicate>
  void wait(std::unique_lock<std::mutex>& lock, Predicate ready,
            std::source_location caller = std::source_location::current()) {
    assertBlockingAllowed("a condition wait", {}, caller);
    condition_.wait(lock, std::move(ready));
  }

  // Whether `ready` held by the end of `limit`.
  template <typename Rep, typename Period, typename Predicate>
  bool wait_for(std::unique_lock<std::mutex>& lock, const std::chrono::duration<Rep, Period>& limit, Predicate ready,
                std::source_location caller = std::source_location::current()) {
    assertBlockingAllowed("a condition wait", {}, caller);
    return condition_.wait_for(lock, limit, std::move(ready));
  }

  // Whether `ready` held by `deadline`.
  template <typename Clock, typename Duration, typename Predicate>
  bool wait_until(std::unique_lock<std::mutex>& lock, const std::chrono::time_point<Clock, Duration>& deadline,
                  Predicate ready, std::source_location caller = std::source_location::current()) {
    assertBlockingAllowed("a condition wait", {}, caller);
    return condition_.wait_until(lock, deadline, std::move(ready));
  }

 private:
  std::condition_variable condition_;
};

}  // namespace foundation
