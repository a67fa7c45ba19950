#include "app/settings_window/memory/settings_memory_page.hpp"

#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "app/settings_window/memory/settings_memory_failure_text.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {
namespace {

using Interaction = CorvaneTalvoTelemetryInteraction;
using Outcome = CorvaneTalvoTelemetryOperationOutcome;

void logMemoryInteraction(Interaction interaction, TelemetryTextParameters parameters = {}) {
  logTelemetryInteraction(interaction, CorvaneTalvoTelemetrySurface::settings, std::move(parameters));
}

Outcome outcomeOf(const std::optional<AgentMemorySettingsFailure>& failure) {
  if (!failure) return Outcome::succeeded;
  return failure->isResetFailure() ? Outcome::outcomeUnknown : Outcome::failed;
}

// "<operation>_<outcome>" with the validated `parameters`, the surface and the failure's category and code.
void logMemoryOutcome(CorvaneTalvoTelemetryOperation operation, Outcome outcome, const TelemetryTextParameters& parameters,
                      const std::optional<AgentMemorySettingsFailure>& failure) {
  const std::optional<std::string> code = failure ? std::optional(settingsMemoryFailureText(*failure)) : std::nullopt;
  logTelemetryOperationOutcome(operation, outcome, CorvaneTalvoTelemetrySurface::settings, parameters,
                               code ? std::optional<std::string_view>(*code) : std::nullopt);
}

TelemetryTextParameters settingParameters(AgentMemorySettingsOperation operation, bool enabled) {
  return {{"setting", operation == AgentMemorySettingsOperation::enabled ? "memory_enabled" : "external_context"},
          {"enabled", enabled ? "true" : "false"}};
}

// Runs one reset and tells its outcome from this attempt alone: `didResetMemories` stays true after
// an earlier success and `resetFailure` may hold an earlier attempt's, so neither alone says how this
// one ended. A reset the handle refuses never becomes pending and leaves its failure in
// `operationFailure`.
boost::asio::awaitable<void> resetAndLog(std::shared_ptr<AgentMemorySettingsHandle> handle) {
  bool started = false;
  const auto watch = handle->addObserver([&started, &handle] {
    started = started || handle->pendingOperation() == AgentMemorySettingsOperation::reset;
  });
  co_await handle->resetMemories();
  handle->removeObserver(watch);

  std::optional<AgentMemorySettingsFailure> failure;
  if (!started) {
    failure = handle->operationFailure();
  } else {
    failure = handle->resetFailure();
  }
  // Neither started nor refused with a failure: nothing happened, which is no success.
  const Outcome outcome = !started && !failure ? Outcome::failed : outcomeOf(failure);
  logMemoryOutcome(CorvaneTalvoTelemetryOperation::memoryReset, outcome, {}, failure);
}

}  // namespace

SettingsMemoryPage::SettingsMemoryPage(Dependencies dependencies)
    : handle_(std::move(dependencies.handle)),
      mainExecutor_(std::move(dependencies.mainExecutor)),
      openURL_(std::move(dependencies.openURL)),
      helpURL_(std::move(dependencies.documentationURL) + std::string(kSettingsMemoryHelpPath)),
      // The section shares the memory handle's ownership of the instructions it holds.
      instructions_(std::make_shared<SettingsInstructionsSection>(
          std::shared_ptr<AgentPersonalizationInstructionsHandle>(handle_, &handle_->instructions()), mainExecutor_,
          openURL_, std::move(dependencies.runtimeDocumentationURL))),
      launchState_(std::move(dependencies.launchState)) {
  handleObservation_ = handle_->addObserver([this] { observers_.notify(); });
  instructionsObservation_ = instructions_->addObserver([this] { observers_.notify(); });
}

SettingsMemoryPage::~SettingsMemoryPage() {
  handle_->removeObserver(handleObservation_);
  instructions_->removeObserver(instructionsObservation_);
}

SettingsMemoryContent SettingsMemoryPage::content() const {
  return SettingsMemoryContent::make(*handle_, launchState_.kind() == AgentRuntimeLaunchState::Case::ready);
}

boost::asio::awaitable<void> SettingsMemoryPage::shown() {
  const auto handle = handle_;
  co_await handle->instructions().reload(false);
  co_await handle->refresh();
}

void SettingsMemoryPage::applicationBecameActive() {
  foundation::spawnTask(
      mainExecutor_,
      [handle = handle_]() -> boost::asio::awaitable<void> {
        co_await handle->instructions().reload(false);
        co_await handle->refresh();
      },
      "memory page reload on activation");
}

void SettingsMemoryPage::setAgentRuntimeLaunchState(const AgentRuntimeLaunchState& state) {
  if (state == launchState_) return;
  observers_.assign(launchState_, state);
  if (state.kind() == AgentRuntimeLaunchState::Case::ready) startRefresh();
}

void SettingsMemoryPage::refresh() {
  logMemoryInteraction(Interaction::memoryRefreshClicked);
  startRefresh();
}

void SettingsMemoryPage::setMemoriesEnabled(bool enabled) { change(AgentMemorySettingsOperation::enabled, enabled); }

void SettingsMemoryPage::setAllowsExternalContext(bool allowed) {
  change(AgentMemorySettingsOperation::externalContext, allowed);
}

void SettingsMemoryPage::requestReset() {
  logMemoryInteraction(Interaction::memoryResetClicked);
  observers_.assign(showsResetConfirmation_, true);
}

void SettingsMemoryPage::cancelReset() {
  logMemoryInteraction(Interaction::memoryResetCancelled);
  observers_.assign(showsResetConfirmation_, false);
}

void SettingsMemoryPage::confirmReset() {
  logMemoryInteraction(Interaction::memoryResetConfirmed);
  observers_.assign(showsResetConfirmation_, false);
  foundation::spawnTask(mainExecutor_, resetAndLog(handle_), "memory reset");
}

void SettingsMemoryPage::openHelp() {
  logMemoryInteraction(Interaction::memoryHelpClicked);
  openURL_(helpURL_);
}

void SettingsMemoryPage::startRefresh() {
  foundation::spawnTask(
      mainExecutor_, [handle = handle_]() -> boost::asio::awaitable<void> { co_await handle->refresh(); },
      "memory settings refresh");
}

void SettingsMemoryPage::change(AgentMemorySettingsOperation operation, bool enabled) {
  logMemoryInteraction(Interaction::memorySettingToggled, settingParameters(operation, enabled));
  foundation::spawnTask(
      mainExecutor_,
      [handle = handle_, operation, enabled]() -> boost::asio::awaitable<void> {
        if (operation == AgentMemorySettingsOperation::enabled) {
          co_await handle->setMemoriesEnabled(enabled);
        } else {
          co_await handle->setAllowsExternalContext(enabled);
        }
        const auto& failure = handle->operationFailure();
        logMemoryOutcome(CorvaneTalvoTelemetryOperation::memorySettingSave, outcomeOf(failure),
                         settingParameters(operation, enabled), failure);
      },
      "memory setting change");
}

}  // namespace wayfern
