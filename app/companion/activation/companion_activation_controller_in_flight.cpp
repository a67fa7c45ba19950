#include "app/companion/activation/companion_activation_controller_in_flight.hpp"

#include <algorithm>
#include <utility>

#include "foundation/concurrency/deadline.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

void CompanionActivationControllerInFlight::begin(const CompanionActivationID& activationID) {
  ++counts_[activationID];
}

void CompanionActivationControllerInFlight::end(const CompanionActivationID& activationID) {
  const auto found = counts_.find(activationID);
  if (found == counts_.end()) foundation::contractViolation("a lifecycle operation ended that never began");
  if (--found->second > 0) return;
  counts_.erase(found);
  if (!counts_.empty()) return;
  // Taken out first: a resumed waiter may begin a new operation and park again.
  for (const auto& waiter : std::exchange(waiters_, {})) waiter->resume(true);
}

std::int64_t CompanionActivationControllerInFlight::runningFor(const CompanionActivationID& activationID) const {
  const auto found = counts_.find(activationID);
  return found == counts_.end() ? 0 : found->second;
}

boost::asio::awaitable<CompanionLifecycleOperationDrain> CompanionActivationControllerInFlight::waitForDrain(
    foundation::Clock& clock, foundation::Clock::Duration budget) {
  if (counts_.empty()) co_return CompanionLifecycleOperationDrain{};
  auto waiter = std::make_shared<foundation::OneShot<bool>>();
  waiters_.push_back(waiter);
  if (co_await foundation::withTimeout(clock, budget, waiter->wait())) co_return CompanionLifecycleOperationDrain{};
  std::erase(waiters_, waiter);
  co_return CompanionLifecycleOperationDrain{runningActivations()};
}

std::vector<CompanionActivationID> CompanionActivationControllerInFlight::runningActivations() const {
  std::vector<CompanionActivationID> running;
  running.reserve(counts_.size());
  for (const auto& entry : counts_) running.push_back(entry.first);
  // Byte order of a UUID is the order of its upper-case hexadecimal text.
  std::ranges::sort(running, {}, &CompanionActivationID::rawValue);
  return running;
}

}  // namespace wayfern
