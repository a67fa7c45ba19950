#include "foundation/concurrency/virtual_clock.hpp"

#include "foundation/contract/contract_violation.hpp"

#include <boost/asio/error.hpp>

#include <iterator>
#include <limits>
#include <vector>

namespace foundation {

VirtualClock::VirtualClock(TimePoint start) : now_(start) {}

Clock::TimePoint VirtualClock::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

ContinuousClock::time_point VirtualClock::continuousNow() const {
  std::lock_guard lock(mutex_);
  return ContinuousClock::time_point(now_.time_since_epoch() + machineSleep_);
}

boost::asio::awaitable<void> VirtualClock::sleepUntil(TimePoint deadline) {
  return detail::suspendInto([this, deadline](detail::ParkedHandler sleeper) { park(deadline, std::move(sleeper)); });
}

void VirtualClock::park(TimePoint deadline, detail::ParkedHandler sleeper) {
  std::unique_lock lock(mutex_);
  if (deadline <= now_) {
    lock.unlock();
    std::move(sleeper).complete({});
    return;
  }
  const SleeperKey key{deadline, sleeper.id()};
  sleeper.onCancel([this, key](boost::asio::cancellation_type) { cancelSleeper(key); });
  sleepers_.emplace(key, std::move(sleeper));
  parked_.notify_all();
}

void VirtualClock::cancelSleeper(const SleeperKey& key) {
  std::unique_lock lock(mutex_);
  auto node = sleepers_.extract(key);
  lock.unlock();
  if (node) std::move(node.mapped()).complete(boost::asio::error::operation_aborted);
}

void VirtualClock::advance(Duration by, const std::function<void()>& runReady) { advanceTo(now() + by, runReady); }

void VirtualClock::advanceTo(TimePoint target, const std::function<void()>& runReady) {
  for (;;) {
    std::vector<detail::ParkedHandler> due;
    {
      std::lock_guard lock(mutex_);
      if (target < now_) contractViolation("VirtualClock cannot move back in time");
      if (sleepers_.empty() || sleepers_.begin()->first.first > target) {
        now_ = target;
        return;
      }
      const TimePoint step = sleepers_.begin()->first.first;
      now_ = step;
      while (!sleepers_.empty() && sleepers_.begin()->first.first == step) {
        due.push_back(std::move(sleepers_.extract(sleepers_.begin()).mapped()));
      }
    }
    for (auto& sleeper : due) std::move(sleeper).complete({});
    if (runReady) runReady();
  }
}

void VirtualClock::simulateMachineSleep(Duration length) {
  std::lock_guard lock(mutex_);
  machineSleep_ += length;
}

std::size_t VirtualClock::pendingSleeperCount() const {
  std::lock_guard lock(mutex_);
  return sleepers_.size();
}

std::size_t VirtualClock::pendingSleeperCountDueBy(TimePoint deadline) const {
  std::lock_guard lock(mutex_);
  return countDueBy(deadline);
}

bool VirtualClock::waitForSleepers(std::size_t count, std::chrono::steady_clock::duration limit,
                                   TimePoint deadline) const {
  std::unique_lock lock(mutex_);
  return parked_.wait_for(lock, limit, [&] { return countDueBy(deadline) >= count; });
}

std::size_t VirtualClock::countDueBy(TimePoint deadline) const {
  // Keys order by deadline first, so every sleeper due by `deadline` comes before this bound.
  const auto end = sleepers_.upper_bound(SleeperKey{deadline, std::numeric_limits<std::uint64_t>::max()});
  return static_cast<std::size_t>(std::distance(sleepers_.begin(), end));
}

}  // namespace foundation
