#include "app/home/gates/home_permission_store.hpp"

#include <utility>

#include <gio/gio.h>

namespace wayfern {

HomePermissionStore::HomePermissionStore(SystemPermissionProbe& probe, TrustPrompt promptForTrust)
    : probe_(probe), promptForTrust_(std::move(promptForTrust)) {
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

void HomePermissionStore::promptForAccessibilityTrust() {
  if (promptForTrust_ && promptForTrust_()) return;
  auto state = state_;
  state.requestFailure = SystemPermissionRequestFailure::accessibilitySettingsOpenRejected;
  change(std::move(state));
}

void HomePermissionStore::promptForScreenCaptureAccess() { refreshSystemPermissionSnapshot(probe_.read()); }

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

bool enableAccessibilityBus() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  g_dbus_connection_call(bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                         g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(TRUE)),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr, nullptr);
  g_object_unref(bus);
  return true;
}

}  // namespace wayfern
