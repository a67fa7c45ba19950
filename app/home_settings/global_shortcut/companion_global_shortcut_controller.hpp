#pragma once
// CompanionGlobalShortcutController: keeps one global shortcut monitor running with the configured
// shortcut and the current Accessibility authorization, restarting it when either changes; the trigger
// toggles the companion. A recovery that leaves the tap off shows as `failed`, and one that brings it
// back as `monitoring` again. Main context only.
#include <functional>
#include <memory>
#include <optional>

#include "app/home_settings/global_shortcut/global_shortcut_monitor.hpp"

namespace wayfern {

struct CompanionGlobalShortcutState {
  enum class Case { idle, monitoring, permissionRequired, failed };
  Case kind = Case::idle;
  std::optional<GlobalShortcutMonitorFailure> failure;  // with `failed`
  friend bool operator==(const CompanionGlobalShortcutState&, const CompanionGlobalShortcutState&) = default;
};

class CompanionGlobalShortcutController {
 public:
  CompanionGlobalShortcutController(std::shared_ptr<GlobalShortcutMonitor> monitor, std::function<void()> toggleCompanion);
  ~CompanionGlobalShortcutController();
  CompanionGlobalShortcutController(const CompanionGlobalShortcutController&) = delete;
  CompanionGlobalShortcutController& operator=(const CompanionGlobalShortcutController&) = delete;

  // Starts, or stops and starts again, when the shortcut or the authorization differs from the one
  // monitored, and after a failed start.
  void apply(WayfernGlobalShortcut shortcut, SystemPermissionAuthorization accessibility);
  void stop();
  const CompanionGlobalShortcutState& state() const { return state_; }

 private:
  std::shared_ptr<GlobalShortcutMonitor> monitor_;
  std::function<void()> toggleCompanion_;
  std::optional<WayfernGlobalShortcut> monitoredShortcut_;
  std::optional<SystemPermissionAuthorization> monitoredAuthorization_;
  CompanionGlobalShortcutState state_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace wayfern
