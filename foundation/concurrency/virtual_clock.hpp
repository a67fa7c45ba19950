#pragma once
// VirtualClock: the clock for tests. Time moves only when the test calls `advance` / `advanceTo`;
// sleepers whose deadline is reached are then resumed in deadline order (first come, first resumed
// among equal deadlines) by posting to their executors, so the test runs them with `io.poll()`.
// A cancelled sleeper is removed as soon as the cancellation reaches it. A parked sleeper counts as
// work on its executor, so use `poll()` (not `run()`, which would wait for a time that never comes)
// while coroutines sleep on it, and hold a work guard if the context may run out of work between
// polls. Destroy the clock before the io_context its sleepers run on.
//
//   boost::asio::io_context io;
//   VirtualClock clock;
//   auto reply = co_spawn(io, withTimeout(clock, 300s, peer.ask()), use_future);
//   io.poll();                                          // the request is now waiting
//   clock.advance(300s);
//   io.poll();                                          // reply holds DeadlineExceeded
//
// `advance(by, runReady)` moves one deadline at a time and calls `runReady` (usually
// `[&] { io.poll(); }`) after each step, so a loop that sleeps again sees every one of its ticks.
// `simulateMachineSleep` moves only the continuous reading, as a suspended machine does.
// A test whose coroutines run on another thread calls `waitForSleepers` before it moves the clock: it
// blocks until that many sleepers are parked (woken each time one parks), so no poll can come too early.
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/parked_handler.hpp"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

namespace foundation {

class VirtualClock final : public Clock {
 public:
  // Deliberately not the zero time point, so code mistaking a default TimePoint for "now" shows up.
  static constexpr TimePoint kDefaultStart{std::chrono::hours(1)};

  explicit VirtualClock(TimePoint start = kDefaultStart);
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;

  TimePoint now() const override;
  ContinuousClock::time_point continuousNow() const override;
  boost::asio::awaitable<void> sleepUntil(TimePoint deadline) override;

  void advance(Duration by, const std::function<void()>& runReady = {});
  // Moving back in time is misuse and aborts.
  void advanceTo(TimePoint target, const std::function<void()>& runReady = {});
  void simulateMachineSleep(Duration length);

  std::size_t pendingSleeperCount() const;
  // Only the sleepers that wake by `deadline`: tests tell a wait they drive from one due much later.
  std::size_t pendingSleeperCountDueBy(TimePoint deadline) const;
  // Blocks until at least `count` sleepers (due by `deadline`, when given) are parked; false when `limit`
  // of real time passes first.
  bool waitForSleepers(std::size_t count, std::chrono::steady_clock::duration limit,
                       TimePoint deadline = TimePoint::max()) const;

 private:
  // Deadline, then the parked handler's id: map order is resumption order.
  using SleeperKey = std::pair<TimePoint, std::uint64_t>;

  void park(TimePoint deadline, detail::ParkedHandler sleeper);
  void cancelSleeper(const SleeperKey& key);
  std::size_t countDueBy(TimePoint deadline) const;  // with mutex_ held

  mutable std::mutex mutex_;
  mutable std::condition_variable parked_;
  TimePoint now_;
  Duration machineSleep_{};
  std::map<SleeperKey, detail::ParkedHandler> sleepers_;
};

}  // namespace foundation
