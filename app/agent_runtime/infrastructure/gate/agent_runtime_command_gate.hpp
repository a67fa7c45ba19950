#pragma once
// AgentRuntimeCommandGate: bounds how many requests the runtime bus has outstanding at the app-server
// (slots) and how many more may wait for one (waiting places). Waiters are served strictly first in,
// first out: a released slot passes straight to the oldest waiter. A waiter leaves the queue when it
// gets a slot, when its deadline passes, when its caller is cancelled or when the gate is reset,
// whichever comes first on the gate's strand.
//
// Deadlines are instants of the continuous clock (`Clock::continuousNow`), which keeps counting while
// the machine sleeps.
//
//   auto gate = AgentRuntimeCommandGate::create(executor, clock, 32, 128);
//   auto admitted = co_await gate->acquire(clock.continuousNow() + std::chrono::seconds(30));
//   if (!admitted) co_return mapFailure(admitted.error());
//   ... send the request ...
//   co_await gate->release();  // exactly once per successful acquire
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_state.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_command_gate_failure.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/one_shot.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern {

class AgentRuntimeCommandGate final : public foundation::Actor,
                                      public std::enable_shared_from_this<AgentRuntimeCommandGate> {
  struct ConstructionToken {};

 public:
  using Deadline = foundation::ContinuousClock::time_point;
  using Admission = std::expected<void, AgentRuntimeCommandGateFailure>;

  // Both limits must be at least 1; anything else is a programming error and aborts. The clock must
  // outlive the gate and every waiter.
  static std::shared_ptr<AgentRuntimeCommandGate> create(const boost::asio::any_io_executor& executor,
                                                         foundation::Clock& clock, std::int64_t maximumInFlight,
                                                         std::int64_t maximumQueued);
  AgentRuntimeCommandGate(ConstructionToken, const boost::asio::any_io_executor& executor, foundation::Clock& clock,
                          std::int64_t maximumInFlight, std::int64_t maximumQueued);

  // Gives a slot at once when one is free, waits in line when all are taken, and fails at once with
  // queueFull when the line is full too. A deadline not strictly later than now fails even with a
  // free slot, and so does a caller that is already cancelled.
  boost::asio::awaitable<Admission> acquire(Deadline deadline);
  // Gives one slot back, to the oldest waiter when there is one. A release without a held slot
  // (for instance one of a request admitted before a reset) never drives the count below 0.
  boost::asio::awaitable<void> release();
  // Resets the gate: every slot counts as free and every waiter fails with cancelledBeforeSend.
  boost::asio::awaitable<void> cancelAllWaiters();

  std::int64_t maximumInFlight() const { return maximumInFlight_; }
  std::int64_t maximumQueued() const { return maximumQueued_; }

 private:
  using WaiterID = std::uint64_t;
  using Continuation = foundation::OneShot<Admission>;

  struct Waiter {
    std::shared_ptr<Continuation> continuation;
    // Expires the waiter at its deadline; dropping it cancels it.
    foundation::OwnedTask<void> deadlineTask;
  };

  boost::asio::awaitable<Admission> acquireOnStrand(Deadline deadline, bool callerCancelled);
  boost::asio::awaitable<Admission> waitForSlot(Deadline deadline, const boost::asio::cancellation_state& cancellation);
  static boost::asio::awaitable<void> expireAtDeadline(std::weak_ptr<AgentRuntimeCommandGate> gate,
                                                       foundation::Clock& clock, WaiterID id, Deadline deadline);
  void releaseNow();
  void cancelAllWaitersNow();
  void expireWaiter(WaiterID id);
  void cancelWaiter(WaiterID id);
  // Takes the waiter out of both tables; nothing when it had already left.
  std::optional<Waiter> removeWaiter(WaiterID id);

  foundation::Clock& clock_;
  const std::int64_t maximumInFlight_;
  const std::int64_t maximumQueued_;
  // Strand-only state.
  std::int64_t inFlightCount_ = 0;
  std::vector<WaiterID> waiterOrder_;
  std::unordered_map<WaiterID, Waiter> waiters_;
  WaiterID nextWaiterID_ = 0;
};

}  // namespace wayfern
