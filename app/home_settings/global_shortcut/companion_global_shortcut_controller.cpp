#include "app/home_settings/global_shortcut/companion_global_shortcut_controller.hpp"

namespace wayfern {

CompanionGlobalShortcutController::CompanionGlobalShortcutController(std::shared_ptr<GlobalShortcutMonitor> monitor,
                                                                     std::function<void()> toggleCompanion)
    : monitor_(std::move(monitor)), toggleCompanion_(std::move(toggleCompanion)) {}

CompanionGlobalShortcutController::~CompanionGlobalShortcutController() { stop(); }

void CompanionGlobalShortcutController::apply(WayfernGlobalShortcut shortcut,
                                              SystemPermissionAuthorization accessibility) {
  using Case = CompanionGlobalShortcutState::Case;
  const bool same = monitoredShortcut_ == shortcut && monitoredAuthorization_ == accessibility;
  if (same && state_.kind != Case::failed && state_.kind != Case::idle) return;
  monitor_->stop();
  monitoredShortcut_ = shortcut;
  monitoredAuthorization_ = accessibility;
  std::weak_ptr<bool> alive = alive_;
  auto started = monitor_->start(
      shortcut, accessibility,
      [this, alive] {
        if (!alive.expired() && toggleCompanion_) toggleCompanion_();
      },
      [this, alive](std::expected<void, GlobalShortcutMonitorFailure> recovered) {
        if (alive.expired()) return;
        state_ = recovered ? CompanionGlobalShortcutState{Case::monitoring, std::nullopt}
                           : CompanionGlobalShortcutState{Case::failed, recovered.error()};
      });
  if (!started) {
    state_ = {Case::failed, started.error()};
  } else if (accessibility == SystemPermissionAuthorization::granted) {
    state_ = {Case::monitoring, std::nullopt};
  } else {
    state_ = {Case::permissionRequired, std::nullopt};
  }
}

void CompanionGlobalShortcutController::stop() {
  monitor_->stop();
  monitoredShortcut_.reset();
  monitoredAuthorization_.reset();
  state_ = {};
}

}  // namespace wayfern
