#include "app/shell/application/application_global_shortcut.hpp"

#include "platform/main_loop/glib_main_context_executor.hpp"
#include "app/shell/application/event_log.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "platform/desktop/permissions/accessibility_bus_status.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"
#include "platform/desktop/x11/x11_modifier_key_source.hpp"
#include "platform/main_loop/main_context.hpp"

namespace wayfern {

namespace {

constexpr auto kDisplayCallTimeout = std::chrono::seconds(2);

}  // namespace

struct ApplicationGlobalShortcut::Opened {
  std::expected<std::unique_ptr<platform::X11ModifierKeySource>, platform::X11DesktopFailure> keys;
  std::expected<std::shared_ptr<platform::X11Desktop>, platform::X11DesktopFailure> desktop;
};

ApplicationGlobalShortcut::ApplicationGlobalShortcut(foundation::Clock& clock, platform::AccessibilityBusStatus& accessibility,
                                                     WayfernSettingsAccess settings, std::function<void()> trigger,
                                                     std::function<void(const CompanionGlobalShortcutState&)> stateChanged)
    : clock_(clock),
      accessibility_(accessibility),
      settings_(std::move(settings)),
      trigger_(std::move(trigger)),
      stateChanged_(std::move(stateChanged)) {
  accessibilityObserver_ = accessibility_.addChangeObserver([this] {
    if (controller_ && !stopped_) controller_->updateAccessibilityAuthorization(accessibilityAuthorization());
  });
}

ApplicationGlobalShortcut::~ApplicationGlobalShortcut() {
  accessibility_.removeChangeObserver(accessibilityObserver_);
  stop();
}

SystemPermissionAuthorization ApplicationGlobalShortcut::accessibilityAuthorization() const {
  return accessibility_.isEnabled() ? SystemPermissionAuthorization::granted : SystemPermissionAuthorization::notGranted;
}

void ApplicationGlobalShortcut::start(std::string displayName, foundation::BlockingExecutor& blocking) {
  foundation::spawnTask(GLibMainContextExecutor{}, open(weak_from_this(), std::move(displayName), blocking),
                        "global shortcut display opening");
}

boost::asio::awaitable<void> ApplicationGlobalShortcut::open(std::weak_ptr<ApplicationGlobalShortcut> weak,
                                                             std::string displayName,
                                                             foundation::BlockingExecutor& blocking) {
  auto opening = blocking.run([displayName] {
    platform::X11DesktopOptions options;
    options.displayName = displayName;
    options.callTimeout = kDisplayCallTimeout;
    options.post = platform::runOnMainContext;
    return Opened{platform::X11ModifierKeySource::open(displayName, kDisplayCallTimeout, platform::runOnMainContext),
                  platform::X11Desktop::open(std::move(options))};
  });
  auto opened = co_await std::move(opening);
  auto self = weak.lock();
  if (!self || self->stopped_) co_return;
  if (!opened.keys) {
    logApplicationEvent("the global shortcut is unavailable: " + opened.keys.error().describe());
    co_return;
  }
  self->keys_ = std::move(*opened.keys);
  // Without the desktop's notices the shortcut still works; it is only not checked again after a wake.
  if (opened.desktop) {
    self->desktop_ = std::move(*opened.desktop);
  } else {
    logApplicationEvent("the global shortcut is not checked again after wake: " + opened.desktop.error().describe());
  }
  self->controller_ = CompanionGlobalShortcutController::create(
      {.mainExecutor = GLibMainContextExecutor{},
       .settings = self->settings_,
       .monitor = GlobalShortcutMonitor::create({.mainExecutor = GLibMainContextExecutor{},
                                                 .clock = &self->clock_,
                                                 .keys = self->keys_.get(),
                                                 .workspace = self->desktop_.get()}),
       .trigger = self->trigger_,
       .stateChanged =
           [stateChanged = self->stateChanged_](const CompanionGlobalShortcutState& state) {
             if (const auto* failure = state.failure()) {
               logApplicationEvent("the global shortcut is unavailable: " + failure->describe());
             }
             if (stateChanged) stateChanged(state);
           },
       .accessibilityAuthorization = self->accessibilityAuthorization()});
  self->controller_->start();
}

void ApplicationGlobalShortcut::stop() {
  if (stopped_) return;
  stopped_ = true;
  if (controller_) controller_->stop();
  controller_.reset();
  desktop_.reset();
  keys_.reset();
}

}  // namespace wayfern
