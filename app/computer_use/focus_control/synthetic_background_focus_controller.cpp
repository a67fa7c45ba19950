#include "app/computer_use/focus_control/synthetic_background_focus_controller.hpp"

#include <algorithm>

namespace wayfern {
namespace {

using FailureCase = ComputerScrollWindowRoutingFailure::Case;

ComputerScrollWindowRoutingFailure activationRefused(std::uint32_t windowID, std::int32_t status) {
  auto failure = ComputerScrollWindowRoutingFailure::of(FailureCase::syntheticFocusEventCreationFailed);
  failure.activeWindowID = windowID;
  failure.statusCode = status;
  return failure;
}

}  // namespace

boost::asio::awaitable<std::expected<MacOSComputerSyntheticBackgroundFocusLease, ComputerScrollWindowRoutingFailure>>
MacOSComputerWindowActivationFocusController::leaseForProcess(std::int32_t processID, std::uint32_t windowID, bool,
                                                              platform::DesktopRect) {
  auto acquiring = blocking_.run([this, processID, windowID] { return acquire(processID, windowID); });
  co_return co_await std::move(acquiring);
}

boost::asio::awaitable<std::expected<void, ComputerScrollWindowRoutingFailure>>
MacOSComputerWindowActivationFocusController::validateLease(Lease lease) {
  const std::lock_guard lock(mutex_);
  if (std::ranges::find(held_, lease, &Held::lease) == held_.end()) {
    co_return std::unexpected(Failure::of(FailureCase::syntheticFocusLeaseInvalid));
  }
  co_return std::expected<void, Failure>{};
}

boost::asio::awaitable<std::expected<void, ComputerScrollWindowRoutingFailure>>
MacOSComputerWindowActivationFocusController::releaseLease(Lease lease) {
  auto releasing = blocking_.run([this, lease] { return release(lease); });
  co_return co_await std::move(releasing);
}

boost::asio::awaitable<std::vector<ComputerScrollWindowRoutingFailure>>
MacOSComputerWindowActivationFocusController::endProgram(foundation::Uuid) {
  co_return std::vector<Failure>{};
}

std::expected<MacOSComputerSyntheticBackgroundFocusLease, ComputerScrollWindowRoutingFailure>
MacOSComputerWindowActivationFocusController::acquire(std::int32_t processID, std::uint32_t windowID) {
  const std::lock_guard lock(mutex_);
  auto previouslyActive = activation_.activeWindow();
  if (previouslyActive == windowID) previouslyActive.reset();
  // A lease already held remembers the window to give the focus back to.
  if (!held_.empty()) previouslyActive = held_.front().previouslyActive;
  if (const auto status = activation_.activateWindow(windowID); status != 0) return std::unexpected(activationRefused(windowID, status));
  Lease lease{foundation::Uuid::random(), processID, windowID, std::nullopt};
  held_.push_back({lease, previouslyActive});
  return lease;
}

std::expected<void, ComputerScrollWindowRoutingFailure> MacOSComputerWindowActivationFocusController::release(
    const Lease& lease) {
  const std::lock_guard lock(mutex_);
  const auto found = std::ranges::find(held_, lease, &Held::lease);
  if (found == held_.end()) return std::unexpected(Failure::of(FailureCase::syntheticFocusLeaseInvalid));
  const auto previouslyActive = found->previouslyActive;
  held_.erase(found);
  if (!held_.empty() || !previouslyActive) return {};
  // Someone moved the focus on meanwhile: theirs stays.
  if (activation_.activeWindow() != lease.windowID) return {};
  if (const auto status = activation_.activateWindow(*previouslyActive); status != 0) {
    return std::unexpected(activationRefused(*previouslyActive, status));
  }
  return {};
}

std::size_t MacOSComputerWindowActivationFocusController::leaseCount() const {
  const std::lock_guard lock(mutex_);
  return held_.size();
}

}  // namespace wayfern
