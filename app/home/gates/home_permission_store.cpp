#include "app/home/gates/home_permission_store.hpp"

#include <utility>

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

HomePermissionStore::HomePermissionStore(SystemPermissionProbe& probe, Requests requests)
    : probe_(probe), requests_(std::move(requests)) {
  if (!requests_.promptForAccessibilityTrust || !requests_.promptForScreenCaptureAccess) {
    foundation::contractViolation("HomePermissionStore needs both permission requests");
  }
  state_.snapshot = probe_.read();
}

std::uint64_t HomePermissionStore::addPermissionObserver(std::function<void()> observer) {
  observers_.emplace(++nextObserverToken_, std::move(observer));
  return nextObserverToken_;
}

void HomePermissionStore::removePermissionObserver(std::uint64_t token) { observers_.erase(token); }

void HomePermissionStore::change(HomePermissionState state) {
  if (state == state_) return;
  state_ = std::move(state);
  auto observers = observers_;
  for (auto& [token, observer] : observers) {
    if (observers_.contains(token)) observer();
  }
}

void HomePermissionStore::refreshSystemPermissionSnapshot(SystemPermissionSnapshot snapshot) {
  auto state = state_;
  state.snapshot = snapshot;
  change(std::move(state));
}

void HomePermissionStore::requestAccessibilityPermission() {
  clearSystemPermissionRequestFailure();
  recordGatedAction(AccessibilityGatedAction::requestPermission);
  promptForAccessibilityTrust();
}

void HomePermissionStore::recordGatedAction(AccessibilityGatedAction action) {
  auto state = state_;
  state.pendingAccessibilityGatedAction = action;
  change(std::move(state));
  if (presentationHandler_) presentationHandler_();
}

void HomePermissionStore::promptForAccessibilityTrust() { requests_.promptForAccessibilityTrust(); }

void HomePermissionStore::promptForScreenCaptureAccess() { requests_.promptForScreenCaptureAccess(); }

void HomePermissionStore::storeSystemPermissionRequestFailure(std::optional<SystemPermissionRequestFailure> failure) {
  auto state = state_;
  state.requestFailure = failure;
  change(std::move(state));
}

void HomePermissionStore::clearPendingAccessibilityGatedAction() {
  if (!state_.pendingAccessibilityGatedAction) return;
  auto state = state_;
  state.pendingAccessibilityGatedAction.reset();
  change(std::move(state));
}

void HomePermissionStore::clearSystemPermissionRequestFailure() {
  if (!state_.requestFailure) return;
  auto state = state_;
  state.requestFailure.reset();
  change(std::move(state));
}

void HomePermissionStore::setAccessibilityGatePresentationHandler(std::function<void()> handler) {
  presentationHandler_ = std::move(handler);
}

}  // namespace wayfern
