#include "app/shell/application/application_global_shortcut.hpp"

#include "app/conversation/page_bridge/item_bridge/glib_main_context_executor.hpp"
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
                                                     std::function<void()> toggleCompanion)
    : clock_(clock), toggleCompanion_(std::move(toggleCompanion)), accessibility_(accessibility) {
  accessibilityObserver_ = accessibility_.addChangeObserver([this] { apply(); });
}

ApplicationGlobalShortcut::~ApplicationGlobalShortcut() {
  accessibility_.removeChangeObserver(accessibilityObserver_);
  stop();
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
  self->controller_ = std::make_unique<CompanionGlobalShortcutController>(
      GlobalShortcutMonitor::create({.mainExecutor = GLibMainContextExecutor{},
                                     .clock = &self->clock_,
                                     .keys = self->keys_.get(),
                                     .workspace = self->desktop_.get()}),
      self->toggleCompanion_);
  self->apply();
}

void ApplicationGlobalShortcut::setShortcut(WayfernGlobalShortcut shortcut) {
  shortcut_ = shortcut;
  apply();
}

void ApplicationGlobalShortcut::apply() {
  if (!controller_ || !shortcut_ || stopped_) return;
  controller_->apply(*shortcut_, accessibility_.isEnabled() ? SystemPermissionAuthorization::granted
                                                             : SystemPermissionAuthorization::notGranted);
  if (controller_->state().kind == CompanionGlobalShortcutState::Case::failed) {
    logApplicationEvent("the global shortcut did not start: " + std::string(foundation::caseName(*controller_->state().failure)));
  }
}

void ApplicationGlobalShortcut::stop() {
  stopped_ = true;
  controller_.reset();
  desktop_.reset();
  keys_.reset();
}

}  // namespace wayfern
