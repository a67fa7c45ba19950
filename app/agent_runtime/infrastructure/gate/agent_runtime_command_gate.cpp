#include "app/agent_runtime/infrastructure/gate/agent_runtime_command_gate.hpp"

#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include <chrono>
#include <utility>

#include "foundation/concurrency/cancellation.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

using GateFailure = AgentRuntimeCommandGateFailure;

}  // namespace

std::shared_ptr<AgentRuntimeCommandGate> AgentRuntimeCommandGate::create(const boost::asio::any_io_executor& executor,
                                                                         foundation::Clock& clock,
                                                                         std::int64_t maximumInFlight,
                                                                         std::int64_t maximumQueued) {
  return std::make_shared<AgentRuntimeCommandGate>(ConstructionToken{}, executor, clock, maximumInFlight,
                                                   maximumQueued);
}

AgentRuntimeCommandGate::AgentRuntimeCommandGate(ConstructionToken, const boost::asio::any_io_executor& executor,
                                                 foundation::Clock& clock, std::int64_t maximumInFlight,
                                                 std::int64_t maximumQueued)
    : Actor(executor),
      clock_(clock),
      maximumInFlight_(foundation::requireAtLeastOne(maximumInFlight, "the command gate's slot count")),
      maximumQueued_(foundation::requireAtLeastOne(maximumQueued, "the command gate's waiting place count")) {
  waiterOrder_.reserve(static_cast<std::size_t>(maximumQueued_));
}

boost::asio::awaitable<AgentRuntimeCommandGate::Admission> AgentRuntimeCommandGate::acquire(Deadline deadline) {
  // A caller that no longer throws on cancellation may call while already cancelled.
  const boost::asio::cancellation_state callerState = co_await boost::asio::this_coro::cancellation_state;
  const bool callerCancelled = foundation::isCancelled(callerState);
  // A named body: g++ 12 destroys a lambda temporary inside a co_await expression twice.
  auto body = [self = shared_from_this(), deadline, callerCancelled] {
    return self->acquireOnStrand(deadline, callerCancelled);
  };
  co_return co_await onStrand(std::move(body));
}

boost::asio::awaitable<void> AgentRuntimeCommandGate::release() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<void> {
    self->releaseNow();
    co_return;
  });
}

boost::asio::awaitable<void> AgentRuntimeCommandGate::cancelAllWaiters() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<void> {
    self->cancelAllWaitersNow();
    co_return;
  });
}

boost::asio::awaitable<AgentRuntimeCommandGate::Admission> AgentRuntimeCommandGate::acquireOnStrand(
    Deadline deadline, bool callerCancelled) {
  // Cancellation ends the wait as a failure value, never as an exception past this body.
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  // A handle on the live state: it also shows cancellations that arrive later.
  const boost::asio::cancellation_state cancellation = co_await boost::asio::this_coro::cancellation_state;
  if (callerCancelled || foundation::isCancelled(cancellation)) {
    co_return std::unexpected(GateFailure::cancelledBeforeSend());
  }
  // A deadline equal to now has passed.
  if (!(clock_.continuousNow() < deadline)) co_return std::unexpected(GateFailure::deadlineExceededBeforeSend());
  if (inFlightCount_ < maximumInFlight_) {
    ++inFlightCount_;
    co_return Admission();
  }
  if (std::ssize(waiterOrder_) >= maximumQueued_) co_return std::unexpected(GateFailure::queueFull(maximumQueued_));
  Admission handedOver = co_await waitForSlot(deadline, cancellation);
  co_return handedOver;
}

boost::asio::awaitable<AgentRuntimeCommandGate::Admission> AgentRuntimeCommandGate::waitForSlot(
    Deadline deadline, const boost::asio::cancellation_state& cancellation) {
  const WaiterID id = nextWaiterID_++;
  auto continuation = std::make_shared<Continuation>();
  foundation::OwnedTask<void> deadlineTask(strand(), expireAtDeadline(weak_from_this(), clock_, id, deadline));
  waiters_.emplace(id, Waiter{continuation, std::move(deadlineTask)});
  waiterOrder_.push_back(id);
  // A cancellation that reached this body before the waiter existed has no wait left to end.
  if (foundation::isCancelled(cancellation)) cancelWaiter(id);

  std::optional<Admission> outcome;
  try {
    outcome = co_await continuation->wait();
  } catch (const boost::system::system_error& failure) {
    if (failure.code() != boost::asio::error::operation_aborted) throw;
  }
  if (!outcome) {
    // Cancelled while waiting: the continuation now holds cancelledBeforeSend, or whatever resumed
    // it first (a slot included, which the caller then holds).
    cancelWaiter(id);
    outcome = co_await continuation->wait();
  }
  co_return std::move(*outcome);
}

boost::asio::awaitable<void> AgentRuntimeCommandGate::expireAtDeadline(std::weak_ptr<AgentRuntimeCommandGate> gate,
                                                                       foundation::Clock& clock, WaiterID id,
                                                                       Deadline deadline) {
  try {
    co_await clock.sleepUntilContinuous(deadline);
  } catch (const boost::system::system_error& failure) {
    // Cancelled: the waiter left the queue in another way.
    if (failure.code() == boost::asio::error::operation_aborted) co_return;
    throw;
  }
  // The task runs on the gate's strand.
  if (const auto alive = gate.lock()) alive->expireWaiter(id);
}

void AgentRuntimeCommandGate::releaseNow() {
  if (inFlightCount_ <= 0) return;
  if (waiterOrder_.empty()) {
    --inFlightCount_;
    return;
  }
  // The slot passes straight to the oldest waiter, so the count stays.
  std::optional<Waiter> served = removeWaiter(waiterOrder_.front());
  served->continuation->resume(Admission());
  // `served` goes here, and with it its deadline task.
}

void AgentRuntimeCommandGate::cancelAllWaitersNow() {
  inFlightCount_ = 0;
  std::unordered_map<WaiterID, Waiter> taken;
  taken.swap(waiters_);
  waiterOrder_.clear();
  for (auto& [id, waiter] : taken) waiter.continuation->resume(std::unexpected(GateFailure::cancelledBeforeSend()));
}

void AgentRuntimeCommandGate::expireWaiter(WaiterID id) {
  std::optional<Waiter> expired = removeWaiter(id);
  if (!expired) return;
  expired->continuation->resume(std::unexpected(GateFailure::deadlineExceededBeforeSend()));
  // Dropping `expired` cancels the deadline task that runs this step; it has nothing left to do.
}

void AgentRuntimeCommandGate::cancelWaiter(WaiterID id) {
  std::optional<Waiter> cancelled = removeWaiter(id);
  if (!cancelled) return;
  cancelled->continuation->resume(std::unexpected(GateFailure::cancelledBeforeSend()));
}

std::optional<AgentRuntimeCommandGate::Waiter> AgentRuntimeCommandGate::removeWaiter(WaiterID id) {
  auto entry = waiters_.find(id);
  if (entry == waiters_.end()) return std::nullopt;
  std::optional<Waiter> removed(std::move(entry->second));
  waiters_.erase(entry);
  std::erase(waiterOrder_, id);
  return removed;
}

}  // namespace wayfern
