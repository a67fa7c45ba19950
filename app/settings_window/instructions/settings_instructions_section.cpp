#include "app/settings_window/instructions/settings_instructions_section.hpp"

#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_failure_category.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_pipeline.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "foundation/text/failure_text.hpp"

namespace wayfern {
namespace {

using Interaction = CorvaneTalvoTelemetryInteraction;
using Outcome = CorvaneTalvoTelemetryOperationOutcome;

void logInstructionsInteraction(Interaction interaction) {
  logTelemetryInteraction(interaction, CorvaneTalvoTelemetrySurface::settings);
}

// "instructions_save_succeeded" with the surface, or "..._failed" with the failure's category and code.
void logInstructionsSaveOutcome(const AgentPersonalizationInstructionsHandle& handle) {
  TelemetryParameters parameters;
  parameters.emplace("surface", std::string(rawValue(CorvaneTalvoTelemetrySurface::settings)));
  if (const auto& failure = handle.failure()) {
    const std::string code =
        foundation::qualifiedText("AgentPersonalizationFailure", agentPersonalizationFailureName(*failure));
    parameters.emplace("failure_category", std::string(telemetryFailureCategoryValue(classifyTelemetryFailure(code))));
    parameters.emplace("failure_code", code);
  }
  const auto outcome = handle.didSave() ? Outcome::succeeded : Outcome::failed;
  logTelemetryEvent(std::string(rawValue(CorvaneTalvoTelemetryOperation::instructionsSave)) + "_" +
                        std::string(rawValue(outcome)),
                    std::move(parameters));
}

}  // namespace

SettingsInstructionsSection::SettingsInstructionsSection(std::shared_ptr<AgentPersonalizationInstructionsHandle> handle,
                                                         boost::asio::any_io_executor mainExecutor,
                                                         SettingsOpenURL openURL, std::string runtimeDocumentationURL)
    : handle_(std::move(handle)),
      mainExecutor_(std::move(mainExecutor)),
      openURL_(std::move(openURL)),
      helpURL_(std::move(runtimeDocumentationURL) + std::string(kSettingsInstructionsHelpPath)) {
  handleObservation_ = handle_->addObserver([this] { observers_.notify(); });
}

SettingsInstructionsSection::~SettingsInstructionsSection() { handle_->removeObserver(handleObservation_); }

void SettingsInstructionsSection::save() {
  if (!content().saveEnabled) return;
  logInstructionsInteraction(Interaction::instructionsSaveClicked);
  observers_.assign(isSaving_, true);
  foundation::spawnTask(
      mainExecutor_,
      [section = weak_from_this(), handle = handle_]() -> boost::asio::awaitable<void> {
        co_await handle->save();
        logInstructionsSaveOutcome(*handle);
        if (const auto alive = section.lock()) alive->observers_.assign(alive->isSaving_, false);
      },
      "personal instructions save");
}

void SettingsInstructionsSection::reload() {
  logInstructionsInteraction(Interaction::instructionsReloadClicked);
  if (handle_->hasUnsavedChanges()) {
    observers_.assign(showsDiscardConfirmation_, true);
    return;
  }
  startReload();
}

void SettingsInstructionsSection::cancelDiscard() {
  logInstructionsInteraction(Interaction::instructionsDiscardCancelled);
  observers_.assign(showsDiscardConfirmation_, false);
}

void SettingsInstructionsSection::confirmDiscard() {
  logInstructionsInteraction(Interaction::instructionsDiscardConfirmed);
  observers_.assign(showsDiscardConfirmation_, false);
  startReload();
}

void SettingsInstructionsSection::openHelp() {
  logInstructionsInteraction(Interaction::instructionsHelpClicked);
  openURL_(helpURL_);
}

void SettingsInstructionsSection::startReload() {
  foundation::spawnTask(
      mainExecutor_, [handle = handle_]() -> boost::asio::awaitable<void> { co_await handle->reload(true); },
      "personal instructions reload");
}

}  // namespace wayfern
