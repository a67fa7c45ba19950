#include "foundation/concurrency/change_signal.hpp"

#include "foundation/concurrency/deadline.hpp"

#include <boost/asio/cancellation_type.hpp>
#include <boost/asio/error.hpp>

#include <utility>
#include <vector>

namespace foundation {

void ChangeSignal::notify() {
  std::vector<detail::ParkedHandler> woken;
  {
    const std::lock_guard lock(mutex_);
    ++changes_;
    for (auto& [id, parked] : parked_) woken.push_back(std::move(parked));
    parked_.clear();
  }
  // Completion posts to each waiter's executor, so none runs inside the owner's change.
  for (auto& parked : woken) std::move(parked).complete({});
}

std::uint64_t ChangeSignal::changesSoFar() const {
  const std::lock_guard lock(mutex_);
  return changes_;
}

boost::asio::awaitable<bool> ChangeSignal::waitUntil(Clock& clock, ContinuousClock::time_point deadline,
                                                     std::move_only_function<bool()> ready) {
  for (;;) {
    const auto seen = changesSoFar();
    if (ready()) co_return true;
    const auto now = clock.continuousNow();
    if (now >= deadline) co_return false;
    // The monotonic wait stops while the machine sleeps, so the continuous deadline is read again after it.
    const auto remaining = std::chrono::duration_cast<Clock::Duration>(deadline - now);
    (void)co_await withDeadline(clock, clock.now() + remaining, nextChange(seen));
  }
}

boost::asio::awaitable<void> ChangeSignal::nextChange(std::uint64_t seen) {
  return detail::suspendInto([this, seen](detail::ParkedHandler parked) {
    std::unique_lock lock(mutex_);
    if (changes_ != seen) {
      lock.unlock();
      std::move(parked).complete({});
      return;
    }
    // The hook may run on any thread; a waiter already woken is no longer in the map.
    parked.onCancel([this, id = parked.id()](boost::asio::cancellation_type) {
      std::unique_lock hookLock(mutex_);
      const auto found = parked_.find(id);
      if (found == parked_.end()) return;
      auto cancelled = std::move(found->second);
      parked_.erase(found);
      hookLock.unlock();
      std::move(cancelled).complete(boost::asio::error::operation_aborted);
    });
    const auto id = parked.id();
    parked_.emplace(id, std::move(parked));
  });
}

}  // namespace foundation
