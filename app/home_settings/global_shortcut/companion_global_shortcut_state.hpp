#pragma once
// What the global shortcut controller publishes: not started, monitoring a shortcut (with Accessibility
// or, recognised by polling, without it), or failed with the shortcut it was for when one was configured.
#include <optional>
#include <string>
#include <variant>

#include "app/home_settings/global_shortcut/global_shortcut_monitor_failure.hpp"
#include "app/home_settings/settings_handle/wayfern_settings_access.hpp"
#include "app/shared_values/settings_store_failure.hpp"
#include "app/shared_values/wayfern_global_shortcut.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

// settingsUnavailable: the settings service was not composed; settings: the settings failed to load and
// none were read before; monitor: the monitor failed to start or to re-enable itself.
#define COMPANION_GLOBAL_SHORTCUT_FAILURE_CASES               \
  ((settingsUnavailable, WayfernSettingsCompositionFailure)) \
  ((settings, SettingsStoreFailure))                         \
  ((monitor, GlobalShortcutMonitorFailure))

class CompanionGlobalShortcutFailure {
 public:
  using Payload = std::variant<WayfernSettingsCompositionFailure, SettingsStoreFailure, GlobalShortcutMonitorFailure>;
  FOUNDATION_FAILURE_CASES(CompanionGlobalShortcutFailure, COMPANION_GLOBAL_SHORTCUT_FAILURE_CASES);
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
  // The case with its cause, for the log: "monitor(eventTapUnavailable)".
  std::string describe() const;
};

class CompanionGlobalShortcutState {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case, notStarted, permissionRequired, monitoring, failed);

  static CompanionGlobalShortcutState notStarted() { return {}; }
  static CompanionGlobalShortcutState permissionRequired(WayfernGlobalShortcut shortcut) {
    return {Case::permissionRequired, shortcut, std::nullopt};
  }
  static CompanionGlobalShortcutState monitoring(WayfernGlobalShortcut shortcut) {
    return {Case::monitoring, shortcut, std::nullopt};
  }
  static CompanionGlobalShortcutState failed(std::optional<WayfernGlobalShortcut> shortcut,
                                             CompanionGlobalShortcutFailure failure) {
    return {Case::failed, shortcut, std::move(failure)};
  }
  CompanionGlobalShortcutState() = default;

  Case kind() const { return kind_; }
  // The shortcut of `permissionRequired` and `monitoring`, and of `failed` when one was configured.
  const std::optional<WayfernGlobalShortcut>& shortcut() const { return shortcut_; }
  // The failure of `failed`; nullptr otherwise.
  const CompanionGlobalShortcutFailure* failure() const { return failure_ ? &*failure_ : nullptr; }

  friend bool operator==(const CompanionGlobalShortcutState&, const CompanionGlobalShortcutState&) = default;

 private:
  CompanionGlobalShortcutState(Case kind, std::optional<WayfernGlobalShortcut> shortcut,
                               std::optional<CompanionGlobalShortcutFailure> failure)
      : kind_(kind), shortcut_(shortcut), failure_(std::move(failure)) {}
  Case kind_ = Case::notStarted;
  std::optional<WayfernGlobalShortcut> shortcut_;
  std::optional<CompanionGlobalShortcutFailure> failure_;
};

}  // namespace wayfern
