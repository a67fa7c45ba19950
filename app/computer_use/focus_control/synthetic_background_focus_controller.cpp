#include "app/computer_use/focus_control/synthetic_background_focus_controller.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace wayfern {

std::string MacOSComputerSyntheticFocusFailure::describe() const {
  switch (kind) {
    case Case::activationFailed:
      return fmt::format("the desktop refused to activate window {} (status {})", windowID, status);
    case Case::restoreFailed:
      return fmt::format("the desktop refused to give the focus back to window {} (status {})", windowID, status);
    case Case::leaseUnknown: return fmt::format("no focus lease on window {} is held", windowID);
  }
  return "focus failure";
}

boost::asio::awaitable<std::expected<MacOSComputerSyntheticBackgroundFocusLease, MacOSComputerSyntheticFocusFailure>>
MacOSComputerWindowActivationFocusController::acquireLease(std::int32_t processID, std::uint32_t windowID,
                                                           platform::DesktopRect, bool) {
  co_return co_await blocking_.run([this, processID, windowID] { return acquire(processID, windowID); });
}

boost::asio::awaitable<std::expected<void, MacOSComputerSyntheticFocusFailure>>
MacOSComputerWindowActivationFocusController::releaseLease(MacOSComputerSyntheticBackgroundFocusLease lease) {
  co_return co_await blocking_.run([this, lease] { return release(lease); });
}

std::expected<MacOSComputerSyntheticBackgroundFocusLease, MacOSComputerSyntheticFocusFailure>
MacOSComputerWindowActivationFocusController::acquire(std::int32_t processID, std::uint32_t windowID) {
  const std::lock_guard lock(mutex_);
  auto previouslyActive = activation_.activeWindow();
  if (previouslyActive == windowID) previouslyActive.reset();
  // A lease already held remembers the window to give the focus back to.
  if (!held_.empty()) previouslyActive = held_.front().previouslyActive;
  if (const auto status = activation_.activateWindow(windowID); status != 0) {
    return std::unexpected(MacOSComputerSyntheticFocusFailure{
        MacOSComputerSyntheticFocusFailure::Case::activationFailed, windowID, status});
  }
  MacOSComputerSyntheticBackgroundFocusLease lease{foundation::Uuid::random(), processID, windowID};
  held_.push_back({lease, previouslyActive});
  return lease;
}

std::expected<void, MacOSComputerSyntheticFocusFailure> MacOSComputerWindowActivationFocusController::release(
    const MacOSComputerSyntheticBackgroundFocusLease& lease) {
  const std::lock_guard lock(mutex_);
  const auto found = std::ranges::find(held_, lease, &Held::lease);
  if (found == held_.end()) {
    return std::unexpected(
        MacOSComputerSyntheticFocusFailure{MacOSComputerSyntheticFocusFailure::Case::leaseUnknown, lease.windowID, 0});
  }
  const auto previouslyActive = found->previouslyActive;
  held_.erase(found);
  if (!held_.empty() || !previouslyActive) return {};
  // Someone moved the focus on meanwhile: theirs stays.
  if (activation_.activeWindow() != lease.windowID) return {};
  if (const auto status = activation_.activateWindow(*previouslyActive); status != 0) {
    return std::unexpected(MacOSComputerSyntheticFocusFailure{MacOSComputerSyntheticFocusFailure::Case::restoreFailed,
                                                              *previouslyActive, status});
  }
  return {};
}

std::size_t MacOSComputerWindowActivationFocusController::leaseCount() const {
  const std::lock_guard lock(mutex_);
  return held_.size();
}

}  // namespace wayfern
