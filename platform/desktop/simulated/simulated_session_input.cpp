#include "platform/desktop/simulated/simulated_session_input.hpp"

namespace platform {

FocusFilterVerdict SimulatedSessionInput::deliver(const FocusStreamEvent& event) {
  const std::lock_guard delivering(deliveryMutex_);
  std::vector<FocusEventFilter> filters;
  bool canDrop = false;
  {
    const std::lock_guard lock(mutex_);
    for (const auto& [token, installed] : filters_) {
      if (installed.enabled) filters.push_back(installed.filter);
    }
    canDrop = canDrop_;
  }
  // Outside the state's lock: a filter may call back into the stream (but not remove a filter).
  bool dropped = false;
  for (const auto& filter : filters) dropped = filter(event) == FocusFilterVerdict::drop || dropped;
  return dropped && canDrop ? FocusFilterVerdict::drop : FocusFilterVerdict::pass;
}

void SimulatedSessionInput::disableFilters() {
  const std::lock_guard lock(mutex_);
  for (auto& [token, installed] : filters_) installed.enabled = false;
}

void SimulatedSessionInput::failNextInstall(FocusFilterInstallFailure failure) {
  const std::lock_guard lock(mutex_);
  nextInstallFailure_ = failure;
}

void SimulatedSessionInput::setCanDrop(bool canDrop) {
  const std::lock_guard lock(mutex_);
  canDrop_ = canDrop;
}

void SimulatedSessionInput::setWindowAddressedEventsAvailable(bool available) {
  const std::lock_guard lock(mutex_);
  windowAddressedEvents_ = available;
}

void SimulatedSessionInput::onActivationPosted(std::function<void(const SimulatedFocusPost&)> hook) {
  const std::lock_guard lock(mutex_);
  activationHook_ = std::move(hook);
}

void SimulatedSessionInput::onInstall(std::function<void()> hook) {
  const std::lock_guard lock(mutex_);
  installHook_ = std::move(hook);
}

std::vector<SimulatedFocusPost> SimulatedSessionInput::posts() const {
  const std::lock_guard lock(mutex_);
  return posts_;
}

std::size_t SimulatedSessionInput::installedFilterCount() const {
  const std::lock_guard lock(mutex_);
  return filters_.size();
}

std::size_t SimulatedSessionInput::installCount() const {
  const std::lock_guard lock(mutex_);
  return installs_;
}

std::expected<FocusFilterToken, FocusFilterInstallFailure> SimulatedSessionInput::installFilter(FocusEventFilter filter) {
  std::function<void()> hook;
  {
    const std::lock_guard lock(mutex_);
    hook = installHook_;
  }
  if (hook) hook();
  const std::lock_guard lock(mutex_);
  if (nextInstallFailure_) {
    const auto failure = *nextInstallFailure_;
    nextInstallFailure_.reset();
    return std::unexpected(failure);
  }
  ++installs_;
  const auto token = nextToken_++;
  filters_.emplace(token, Installed{std::move(filter), true});
  return token;
}

bool SimulatedSessionInput::filterEnabled(FocusFilterToken token) {
  const std::lock_guard lock(mutex_);
  const auto found = filters_.find(token);
  return found != filters_.end() && found->second.enabled;
}

void SimulatedSessionInput::removeFilter(FocusFilterToken token) {
  // Waits for a delivery under way, as the stream promises.
  const std::lock_guard delivering(deliveryMutex_);
  const std::lock_guard lock(mutex_);
  filters_.erase(token);
}

bool SimulatedSessionInput::canDrop() const {
  const std::lock_guard lock(mutex_);
  return canDrop_;
}

void SimulatedSessionInput::postApplicationActivation(std::int32_t processID, std::uint32_t windowID) {
  const SimulatedFocusPost post{SimulatedFocusPost::Kind::activation, processID, windowID, {}, {}};
  std::function<void(const SimulatedFocusPost&)> hook;
  {
    const std::lock_guard lock(mutex_);
    posts_.push_back(post);
    hook = activationHook_;
  }
  if (hook) hook(post);
}

bool SimulatedSessionInput::windowAddressedEventsAvailable(std::uint32_t) {
  const std::lock_guard lock(mutex_);
  return windowAddressedEvents_;
}

void SimulatedSessionInput::postFocusClick(std::int32_t processID, std::uint32_t windowID, DesktopPoint screen,
                                           DesktopPoint windowLocal) {
  const std::lock_guard lock(mutex_);
  posts_.push_back({SimulatedFocusPost::Kind::focusClick, processID, windowID, screen, windowLocal});
}

}  // namespace platform
