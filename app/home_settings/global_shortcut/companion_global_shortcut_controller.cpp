#include "app/home_settings/global_shortcut/companion_global_shortcut_controller.hpp"

namespace wayfern {

std::string CompanionGlobalShortcutFailure::describe() const {
  std::string cause;
  switch (kind()) {
    case Case::settingsUnavailable:
      cause = foundation::caseName(std::get<WayfernSettingsCompositionFailure>(payload()).kind);
      break;
    case Case::settings:
      cause = std::get<SettingsStoreFailure>(payload()).code();
      break;
    case Case::monitor:
      cause = foundation::caseName(std::get<GlobalShortcutMonitorFailure>(payload()));
      break;
  }
  return std::string(code()) + "(" + cause + ")";
}

FOUNDATION_DEFINE_FAILURE_CASES(CompanionGlobalShortcutFailure, COMPANION_GLOBAL_SHORTCUT_FAILURE_CASES);

std::shared_ptr<CompanionGlobalShortcutController> CompanionGlobalShortcutController::create(Configuration configuration) {
  return std::make_shared<CompanionGlobalShortcutController>(ConstructionToken{}, std::move(configuration));
}

CompanionGlobalShortcutController::CompanionGlobalShortcutController(ConstructionToken, Configuration configuration)
    : configuration_(std::move(configuration)) {}

CompanionGlobalShortcutController::~CompanionGlobalShortcutController() {
  observationTask_.reset();
  configuration_.monitor->stop();
}

void CompanionGlobalShortcutController::start() {
  if (observationTask_) return;
  const auto& handle = configuration_.settings.handle();
  if (!handle) {
    publish(CompanionGlobalShortcutState::failed(
        std::nullopt, CompanionGlobalShortcutFailure::settingsUnavailable(*configuration_.settings.compositionFailure())));
    return;
  }
  observationTask_.emplace(configuration_.mainExecutor, observeSettings(weak_from_this(), handle));
}

boost::asio::awaitable<void> CompanionGlobalShortcutController::observeSettings(
    std::weak_ptr<CompanionGlobalShortcutController> weak, std::shared_ptr<WayfernSettingsHandle> handle) {
  // Loads first when the handle is still idle; the stream keeps only the newest state not yet taken.
  const auto states = co_await handle->stateUpdates();
  while (const auto state = co_await states->next()) {
    const auto controller = weak.lock();
    if (!controller) co_return;
    controller->applySettingsState(*state);
  }
}

void CompanionGlobalShortcutController::applySettingsState(const WayfernSettingsState& settings) {
  if (settings.kind() == WayfernSettingsState::Case::idle) return;
  if (const WayfernSettingsSnapshot* snapshot = settings.baseSnapshot()) {
    configuredShortcut_ = snapshot->values.globalShortcut;
    applyConfiguredShortcut();
    return;
  }
  // Failed with nothing ever read: a running monitor keeps its shortcut.
  publish(CompanionGlobalShortcutState::failed(std::nullopt, CompanionGlobalShortcutFailure::settings(*settings.failure())));
}

void CompanionGlobalShortcutController::applyConfiguredShortcut() {
  if (!configuredShortcut_ || configuredShortcut_ == monitoredShortcut_) return;
  const WayfernGlobalShortcut shortcut = *configuredShortcut_;
  configuration_.monitor->stop();
  monitoredShortcut_.reset();
  const std::weak_ptr<CompanionGlobalShortcutController> weak = weak_from_this();
  auto started = configuration_.monitor->start(
      shortcut, configuration_.accessibilityAuthorization,
      [weak] {
        if (const auto controller = weak.lock(); controller && controller->configuration_.trigger) {
          controller->configuration_.trigger();
        }
      },
      [weak, shortcut](std::expected<void, GlobalShortcutMonitorFailure> result) {
        if (const auto controller = weak.lock()) controller->recover(shortcut, result);
      });
  if (!started) {
    publish(CompanionGlobalShortcutState::failed(shortcut, CompanionGlobalShortcutFailure::monitor(started.error())));
    return;
  }
  monitoredShortcut_ = shortcut;
  publish(configuration_.accessibilityAuthorization == SystemPermissionAuthorization::granted
              ? CompanionGlobalShortcutState::monitoring(shortcut)
              : CompanionGlobalShortcutState::permissionRequired(shortcut));
}

void CompanionGlobalShortcutController::updateAccessibilityAuthorization(SystemPermissionAuthorization authorization) {
  if (authorization == configuration_.accessibilityAuthorization) return;
  configuration_.accessibilityAuthorization = authorization;
  configuration_.monitor->stop();
  monitoredShortcut_.reset();
  applyConfiguredShortcut();
}

void CompanionGlobalShortcutController::recover(WayfernGlobalShortcut shortcut,
                                                std::expected<void, GlobalShortcutMonitorFailure> result) {
  if (result) {
    monitoredShortcut_ = shortcut;
    publish(CompanionGlobalShortcutState::monitoring(shortcut));
  } else {
    monitoredShortcut_.reset();
    publish(CompanionGlobalShortcutState::failed(shortcut, CompanionGlobalShortcutFailure::monitor(result.error())));
  }
}

void CompanionGlobalShortcutController::stop() {
  observationTask_.reset();
  configuration_.monitor->stop();
  publish(CompanionGlobalShortcutState::notStarted());
  monitoredShortcut_.reset();
}

void CompanionGlobalShortcutController::publish(CompanionGlobalShortcutState state) {
  state_ = std::move(state);
  if (configuration_.stateChanged) configuration_.stateChanged(state_);
}

}  // namespace wayfern
