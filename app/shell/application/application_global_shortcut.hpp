#pragma once
// The application's global shortcut: the modifier keys of the X11 display it runs on, the desktop's
// wake and unlock notices, and the controller that keeps the monitor running with the shortcut the
// settings configure and the Accessibility authorization the application's accessibility bus reading
// gives. Opening the display waits on the server, so it runs on the blocking executor; until it is open,
// and without a display, there is no shortcut (logged). GTK main context only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/home_settings/global_shortcut/companion_global_shortcut_controller.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/clock.hpp"

namespace platform {
class AccessibilityBusStatus;
class X11Desktop;
class X11ModifierKeySource;
}  // namespace platform

namespace wayfern {

class ApplicationGlobalShortcut final : public std::enable_shared_from_this<ApplicationGlobalShortcut> {
 public:
  // `accessibility` outlives this object; `trigger` runs when the shortcut is recognised, and
  // `stateChanged` with each state the controller publishes.
  ApplicationGlobalShortcut(foundation::Clock& clock, platform::AccessibilityBusStatus& accessibility,
                            WayfernSettingsAccess settings, std::function<void()> trigger,
                            std::function<void(const CompanionGlobalShortcutState&)> stateChanged);
  ~ApplicationGlobalShortcut();
  ApplicationGlobalShortcut(const ApplicationGlobalShortcut&) = delete;
  ApplicationGlobalShortcut& operator=(const ApplicationGlobalShortcut&) = delete;

  // Opens `displayName` and starts the controller, which observes the settings from then on.
  void start(std::string displayName, foundation::BlockingExecutor& blocking);
  // Ends the observation and the monitor, for good.
  void stop();

 private:
  struct Opened;
  static boost::asio::awaitable<void> open(std::weak_ptr<ApplicationGlobalShortcut> weak, std::string displayName,
                                           foundation::BlockingExecutor& blocking);
  SystemPermissionAuthorization accessibilityAuthorization() const;

  foundation::Clock& clock_;
  platform::AccessibilityBusStatus& accessibility_;
  WayfernSettingsAccess settings_;
  std::function<void()> trigger_;
  std::function<void(const CompanionGlobalShortcutState&)> stateChanged_;
  std::uint64_t accessibilityObserver_ = 0;
  std::shared_ptr<platform::X11ModifierKeySource> keys_;
  std::shared_ptr<platform::X11Desktop> desktop_;
  std::shared_ptr<CompanionGlobalShortcutController> controller_;
  bool stopped_ = false;
};

}  // namespace wayfern
