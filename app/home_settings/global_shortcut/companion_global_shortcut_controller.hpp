#pragma once
// CompanionGlobalShortcutController: keeps one global shortcut monitor running for the shortcut the
// settings configure and in the mode the Accessibility authorization allows, and publishes its state.
// It observes the settings from `start` to `stop`; a settings change that keeps the shortcut restarts
// nothing and publishes nothing. A failed start leaves no shortcut monitored, so the next settings state
// or authorization change tries again. Main context only; its task and the monitor's handlers hold it
// weakly.
#include <functional>
#include <memory>
#include <optional>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/home_settings/global_shortcut/companion_global_shortcut_state.hpp"
#include "app/home_settings/global_shortcut/global_shortcut_monitor.hpp"
#include "app/home_settings/settings_handle/wayfern_settings_access.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern {

class CompanionGlobalShortcutController final : public std::enable_shared_from_this<CompanionGlobalShortcutController> {
  struct ConstructionToken {};

 public:
  struct Configuration {
    boost::asio::any_io_executor mainExecutor;
    WayfernSettingsAccess settings = WayfernSettingsAccess::unavailable({});
    std::shared_ptr<GlobalShortcutMonitor> monitor;
    std::function<void()> trigger;  // the shortcut was recognised
    // Told every state published, after it is stored.
    std::function<void(const CompanionGlobalShortcutState&)> stateChanged;
    // As the application last read it; the monitor starts in the mode it allows.
    SystemPermissionAuthorization accessibilityAuthorization = SystemPermissionAuthorization::notGranted;
  };

  static std::shared_ptr<CompanionGlobalShortcutController> create(Configuration configuration);
  CompanionGlobalShortcutController(ConstructionToken, Configuration configuration);
  ~CompanionGlobalShortcutController();
  CompanionGlobalShortcutController(const CompanionGlobalShortcutController&) = delete;
  CompanionGlobalShortcutController& operator=(const CompanionGlobalShortcutController&) = delete;

  // Begins observing the settings, once; without settings it publishes `failed` (settingsUnavailable),
  // again at every call.
  void start();
  // (Re)starts the monitor for the configured shortcut when it differs from the monitored one.
  void applyConfiguredShortcut();
  // A different authorization restarts the monitor in the mode it allows.
  void updateAccessibilityAuthorization(SystemPermissionAuthorization authorization);
  // Ends the observation and the monitor and publishes `notStarted`; the configured shortcut stays.
  void stop();

  const CompanionGlobalShortcutState& state() const { return state_; }
  const std::optional<WayfernGlobalShortcut>& configuredShortcut() const { return configuredShortcut_; }
  const std::optional<WayfernGlobalShortcut>& monitoredShortcut() const { return monitoredShortcut_; }

 private:
  static boost::asio::awaitable<void> observeSettings(std::weak_ptr<CompanionGlobalShortcutController> weak,
                                                      std::shared_ptr<WayfernSettingsHandle> handle);
  void applySettingsState(const WayfernSettingsState& settings);
  void recover(WayfernGlobalShortcut shortcut, std::expected<void, GlobalShortcutMonitorFailure> result);
  void publish(CompanionGlobalShortcutState state);

  Configuration configuration_;
  std::optional<WayfernGlobalShortcut> configuredShortcut_;
  std::optional<WayfernGlobalShortcut> monitoredShortcut_;
  std::optional<foundation::OwnedTask<void>> observationTask_;
  CompanionGlobalShortcutState state_;
};

}  // namespace wayfern
