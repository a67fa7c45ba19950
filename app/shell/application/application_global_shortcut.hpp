#pragma once
// The application's global shortcut: the modifier keys of the X11 display it runs on, the desktop's
// wake and unlock notices, and the controller that keeps the monitor running with the configured
// shortcut and the Accessibility authorization the application's accessibility bus reading gives. Opening the display waits
// on the server, so it runs on the blocking executor; until it is open, and without a display, there is
// no shortcut (logged). GTK main context only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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
  // `accessibility` outlives this object.
  ApplicationGlobalShortcut(foundation::Clock& clock, platform::AccessibilityBusStatus& accessibility,
                            std::function<void()> toggleCompanion);
  ~ApplicationGlobalShortcut();
  ApplicationGlobalShortcut(const ApplicationGlobalShortcut&) = delete;
  ApplicationGlobalShortcut& operator=(const ApplicationGlobalShortcut&) = delete;

  // Opens `displayName` and starts monitoring the latest shortcut given.
  void start(std::string displayName, foundation::BlockingExecutor& blocking);
  // The configured shortcut, at the start and after every change.
  void setShortcut(WayfernGlobalShortcut shortcut);
  void stop();
  // The controller's start failed; false until the display is open.
  bool failed() const { return controller_ && controller_->state().kind == CompanionGlobalShortcutState::Case::failed; }
  // The shortcut being monitored now; none while nothing listens.
  std::optional<WayfernGlobalShortcut> monitoredShortcut() const {
    if (!controller_ || controller_->state().kind != CompanionGlobalShortcutState::Case::monitoring) return std::nullopt;
    return shortcut_;
  }

 private:
  struct Opened;
  static boost::asio::awaitable<void> open(std::weak_ptr<ApplicationGlobalShortcut> weak, std::string displayName,
                                           foundation::BlockingExecutor& blocking);
  void apply();

  foundation::Clock& clock_;
  std::function<void()> toggleCompanion_;
  platform::AccessibilityBusStatus& accessibility_;
  std::uint64_t accessibilityObserver_ = 0;
  std::optional<WayfernGlobalShortcut> shortcut_;
  std::shared_ptr<platform::X11ModifierKeySource> keys_;
  std::shared_ptr<platform::X11Desktop> desktop_;
  std::unique_ptr<CompanionGlobalShortcutController> controller_;
  bool stopped_ = false;
};

}  // namespace wayfern
