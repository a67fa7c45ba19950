#include "app/settings_window/skills/settings_agent_extensions_page.hpp"

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/post.hpp>

#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {

SettingsAgentExtensionsPage::SettingsAgentExtensionsPage(Dependencies dependencies)
    : handle_(std::move(dependencies.handle)),
      mainExecutor_(std::move(dependencies.mainExecutor)),
      launchState_(std::move(dependencies.launchState)) {
  handleObservation_ = handle_->addObserver([this] { observers_.notify(); });
}

SettingsAgentExtensionsPage::~SettingsAgentExtensionsPage() { handle_->removeObserver(handleObservation_); }

SettingsAgentExtensionsContent SettingsAgentExtensionsPage::content() const {
  return SettingsAgentExtensionsContent::make(*handle_, launchState_.kind() == AgentRuntimeLaunchState::Case::ready);
}

boost::asio::awaitable<void> SettingsAgentExtensionsPage::shown() {
  // The handle outlives a page that goes away while its first refresh runs.
  const auto handle = handle_;
  if (handle->phase().kind == AgentExtensionSettingsPhase::Case::idle) co_await handle->refresh(false);
}

std::shared_ptr<void> SettingsAgentExtensionsPage::startShown() {
  auto cancellation = std::make_shared<boost::asio::cancellation_signal>();
  // The task keeps the page and the signal whose slot it listens on.
  foundation::spawnTask(mainExecutor_, [page = shared_from_this(), cancellation] { return page->shown(); },
                        "extensions page first load", cancellation->slot());
  // The spawned task hands the cancellation to its coroutine by a handler it queues on the executor,
  // which reaches into the signal: the signal stays until a keeper queued after that handler has run.
  return std::shared_ptr<void>(nullptr, [cancellation, executor = mainExecutor_](void*) {
    cancellation->emit(boost::asio::cancellation_type::terminal);
    boost::asio::post(executor, [cancellation] {});
  });
}

void SettingsAgentExtensionsPage::setAgentRuntimeLaunchState(const AgentRuntimeLaunchState& state) {
  observers_.assign(launchState_, state);
}

void SettingsAgentExtensionsPage::refresh() {
  logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::extensionsRefreshClicked, CorvaneTalvoTelemetrySurface::settings);
  foundation::spawnTask(mainExecutor_, [handle = handle_] { return handle->refresh(true); }, "extensions page refresh");
}

void SettingsAgentExtensionsPage::refreshSkills() {
  foundation::spawnTask(mainExecutor_, [handle = handle_] { return handle->refreshSkills(); }, "extensions skills refresh");
}

void SettingsAgentExtensionsPage::setSkillEnabled(const AgentExtensionSkill& skill, bool enabled) {
  logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::skillEnabledToggled, CorvaneTalvoTelemetrySurface::settings,
                          {{"enabled", enabled ? "true" : "false"}});
  foundation::spawnTask(mainExecutor_, [handle = handle_, skill, enabled] { return handle->setSkill(skill, enabled); },
                        "extensions skill change");
}

}  // namespace wayfern
