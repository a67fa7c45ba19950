#include "app/home_settings/global_shortcut/global_shortcut_monitor.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>

#include <array>
#include <string_view>

namespace wayfern {

namespace {

// After a wake or an unlock the tap is checked three times: the session's input may settle late.
constexpr std::array<std::chrono::milliseconds, 3> kRecoveryDelays{std::chrono::milliseconds(250),
                                                                   std::chrono::milliseconds(1'000),
                                                                   std::chrono::milliseconds(2'000)};

constexpr std::array<std::string_view, 4> kRecoveryNotifications{
    platform::workspace_notification::didWake, platform::workspace_notification::screensDidWake,
    platform::workspace_notification::sessionDidBecomeActive, platform::workspace_notification::screenIsUnlocked};

boost::asio::awaitable<bool> cancelled() {
  auto state = co_await boost::asio::this_coro::cancellation_state;
  co_return state.cancelled() != boost::asio::cancellation_type::none;
}

}  // namespace

std::shared_ptr<GlobalShortcutMonitor> GlobalShortcutMonitor::create(Dependencies dependencies) {
  return std::make_shared<GlobalShortcutMonitor>(ConstructionToken{}, std::move(dependencies));
}

GlobalShortcutMonitor::GlobalShortcutMonitor(ConstructionToken, Dependencies dependencies)
    : dependencies_(std::move(dependencies)) {}

GlobalShortcutMonitor::~GlobalShortcutMonitor() {
  permissionGatePollingTask_.reset();
  recoveryTask_.reset();
  removeRecoveryObservers();
  eventTap_.reset();
}

GlobalShortcutMonitor::Mode GlobalShortcutMonitor::mode() const {
  if (permissionGatePollingTask_) return Mode::polling;
  if (eventTap_) return Mode::tapping;
  return Mode::idle;
}

std::expected<void, GlobalShortcutMonitorFailure> GlobalShortcutMonitor::start(
    WayfernGlobalShortcut shortcut, SystemPermissionAuthorization accessibility, Trigger trigger,
    RecoveryResult recoveryResult) {
  if (eventTap_ || permissionGatePollingTask_) return std::unexpected(GlobalShortcutMonitorFailure::alreadyRunning);
  auto& keys = *dependencies_.keys;
  if (accessibility == SystemPermissionAuthorization::notGranted) {
    shortcut_ = shortcut;
    trigger_ = std::move(trigger);
    recognizer_.prime(shortcut, keys.combinedFlags());
    permissionGatePollingTask_.emplace(dependencies_.mainExecutor, pollModifierFlags(weak_from_this(), *dependencies_.clock));
    return {};
  }

  auto tap = keys.createTap([weak = weak_from_this()](const platform::ModifierKeyTapEvent& event) {
    if (auto self = weak.lock()) self->handleTapEvent(event);
  });
  if (!tap) {
    return std::unexpected(tap.error() == platform::ModifierKeyTapFailure::unavailable
                               ? GlobalShortcutMonitorFailure::eventTapUnavailable
                               : GlobalShortcutMonitorFailure::eventTapRunLoopSourceUnavailable);
  }
  shortcut_ = shortcut;
  trigger_ = std::move(trigger);
  recoveryResult_ = std::move(recoveryResult);
  monitoringID_ = foundation::Uuid::random();
  eventTap_ = std::move(*tap);
  recognizer_.prime(shortcut, keys.combinedFlags());
  if (!eventTap_->enable()) {
    stop();
    return std::unexpected(GlobalShortcutMonitorFailure::eventTapEnableFailed);
  }
  installRecoveryObservers();
  return {};
}

void GlobalShortcutMonitor::stop() {
  permissionGatePollingTask_.reset();
  monitoringID_.reset();
  recoveryTask_.reset();
  removeRecoveryObservers();
  eventTap_.reset();
  shortcut_.reset();
  trigger_ = {};
  recoveryResult_ = {};
  recognizer_ = DualModifierShortcutRecognizer{};
}

boost::asio::awaitable<void> GlobalShortcutMonitor::pollModifierFlags(std::weak_ptr<GlobalShortcutMonitor> weak,
                                                                      foundation::Clock& clock) {
  for (;;) {
    if (co_await cancelled()) co_return;
    co_await clock.sleepUntilContinuous(clock.continuousNow() + kPollingInterval);
    auto self = weak.lock();
    if (!self || !self->shortcut_) co_return;
    if (self->recognizer_.process(*self->shortcut_, self->dependencies_.keys->combinedFlags()) && self->trigger_) {
      self->trigger_();
    }
    if (co_await cancelled()) co_return;
  }
}

void GlobalShortcutMonitor::handleTapEvent(const platform::ModifierKeyTapEvent& event) {
  if (!eventTap_ || !shortcut_ || !monitoringID_) return;
  switch (event.kind) {
    case platform::ModifierKeyTapEvent::Kind::disabledByTimeout:
    case platform::ModifierKeyTapEvent::Kind::disabledByUserInput: recoverEventTap(); return;
    case platform::ModifierKeyTapEvent::Kind::flagsChanged: break;
  }
  if (!recognizer_.process(*shortcut_, event.flags)) return;
  // The tap's handler returns at once; the trigger runs on its own turn of the main context, and only
  // for the run that saw the chord.
  boost::asio::post(dependencies_.mainExecutor, [weak = weak_from_this(), run = *monitoringID_] {
    auto self = weak.lock();
    if (self && self->monitoringID_ == run && self->trigger_) self->trigger_();
  });
}

void GlobalShortcutMonitor::recoverEventTap() {
  if (!eventTap_ || !monitoringID_) return;
  recognizer_.prime(*shortcut_, dependencies_.keys->combinedFlags());
  if (!eventTap_->isEnabled()) eventTap_->enable();
  if (!recoveryResult_) return;
  if (eventTap_->isEnabled()) {
    recoveryResult_({});
  } else {
    recoveryResult_(std::unexpected(GlobalShortcutMonitorFailure::eventTapEnableFailed));
  }
}

void GlobalShortcutMonitor::installRecoveryObservers() {
  if (!dependencies_.workspace) return;
  for (auto name : kRecoveryNotifications) {
    recoveryObservers_.push_back(
        dependencies_.workspace->addObserver(name, [weak = weak_from_this()](const platform::WorkspaceNotification&) {
          if (auto self = weak.lock()) self->scheduleRecovery();
        }));
  }
}

void GlobalShortcutMonitor::removeRecoveryObservers() {
  for (auto token : recoveryObservers_) dependencies_.workspace->removeObserver(token);
  recoveryObservers_.clear();
}

void GlobalShortcutMonitor::scheduleRecovery() {
  // A new notification starts the series again.
  recoveryTask_.reset();
  recoveryTask_.emplace(dependencies_.mainExecutor, recoverySeries(weak_from_this(), *dependencies_.clock));
}

boost::asio::awaitable<void> GlobalShortcutMonitor::recoverySeries(std::weak_ptr<GlobalShortcutMonitor> weak,
                                                                   foundation::Clock& clock) {
  for (auto delay : kRecoveryDelays) {
    co_await clock.sleepFor(delay);
    if (co_await cancelled()) co_return;
    auto self = weak.lock();
    if (!self) co_return;
    self->recoverEventTap();
  }
}

}  // namespace wayfern
