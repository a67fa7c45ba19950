#include "app/settings_window/mcp_configuration/settings_mcp_configuration_section.hpp"

#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {
namespace {

using Interaction = CorvaneTalvoTelemetryInteraction;

void logSettingsInteraction(Interaction interaction, TelemetryTextParameters parameters = {}) {
  logTelemetryInteraction(interaction, CorvaneTalvoTelemetrySurface::settings, std::move(parameters));
}

}  // namespace

SettingsMcpConfigurationSection::SettingsMcpConfigurationSection(std::shared_ptr<AgentExtensionSettingsHandle> handle,
                                                                 boost::asio::any_io_executor mainExecutor)
    : handle_(std::move(handle)),
      mainExecutor_(std::move(mainExecutor)),
      model_(std::make_shared<SettingsMcpConfigurationModel>(handle_)) {
  modelObservation_ = model_->addObserver([this] { observers_.notify(); });
  handleObservation_ = handle_->addObserver([this] { observers_.notify(); });
}

SettingsMcpConfigurationSection::~SettingsMcpConfigurationSection() {
  model_->removeObserver(modelObservation_);
  handle_->removeObserver(handleObservation_);
}

SettingsMcpConfigurationSectionContent SettingsMcpConfigurationSection::content() const {
  return SettingsMcpConfigurationSectionContent::make(SettingsMcpConfigurationSectionSources::of(*model_, *handle_));
}

boost::asio::awaitable<void> SettingsMcpConfigurationSection::shown() { co_await model_->load(); }

void SettingsMcpConfigurationSection::restart() {
  logSettingsInteraction(Interaction::mcpRestartClicked);
  foundation::spawnTask(
      mainExecutor_,
      [handle = handle_, model = model_]() -> boost::asio::awaitable<void> {
        co_await handle->reloadMcp();
        co_await model->load();
      },
      "MCP restart");
}

void SettingsMcpConfigurationSection::add() {
  logSettingsInteraction(Interaction::mcpAddClicked);
  observers_.assign(draft_, std::optional(SettingsMcpConfigurationDraft::make()));
}

void SettingsMcpConfigurationSection::edit(const AgentMcpConfiguredServer& server) {
  if (!server.editableConfiguration) return;
  logSettingsInteraction(Interaction::mcpEditClicked);
  observers_.assign(draft_, std::optional(SettingsMcpConfigurationDraft::make(server.editableConfiguration)));
}

void SettingsMcpConfigurationSection::requestDeletion(const AgentMcpConfiguredServer& server) {
  logSettingsInteraction(Interaction::mcpDeleteClicked);
  observers_.assign(pendingDeletion_, std::optional(server));
}

void SettingsMcpConfigurationSection::confirmDeletion() {
  if (!pendingDeletion_) return;
  foundation::spawnTask(
      mainExecutor_,
      [section = weak_from_this(), model = model_, server = *pendingDeletion_]() -> boost::asio::awaitable<void> {
        logSettingsInteraction(Interaction::mcpDeleteConfirmed);
        co_await model->deleteServer(server);
        // Closed whatever the outcome.
        if (const auto alive = section.lock()) alive->observers_.assign(alive->pendingDeletion_, {});
      },
      "MCP server deletion");
}

void SettingsMcpConfigurationSection::setDeletionPresented(bool presented) {
  if (!presented) observers_.assign(pendingDeletion_, {});
}

void SettingsMcpConfigurationSection::setEnabled(const AgentMcpConfiguredServer& server, bool enabled) {
  if (!server.editableConfiguration) return;
  auto draft = SettingsMcpConfigurationDraft::make(server.editableConfiguration);
  draft.enabled = enabled;
  logSettingsInteraction(Interaction::mcpEnabledToggled,
                         {{"enabled", enabled ? "true" : "false"}, {"entry_point", "server_row"}});
  // The switch shows the new value once the model's snapshot says so; the result is not needed.
  foundation::spawnTask(
      mainExecutor_,
      [model = model_, draft = std::move(draft)]() -> boost::asio::awaitable<void> {
        (void)co_await model->save(draft, "server_row");
      },
      "MCP server enabled switch");
}

boost::asio::awaitable<void> SettingsMcpConfigurationSection::saveFromEditor(SettingsMcpConfigurationDraft draft) {
  const auto self = shared_from_this();
  // Otherwise the sheet stays open with the draft as edited, showing the model's failure.
  if (co_await model_->save(std::move(draft), "editor")) observers_.assign(draft_, {});
}

void SettingsMcpConfigurationSection::dismissEditor() { observers_.assign(draft_, {}); }

void SettingsMcpConfigurationSection::refreshList() {
  foundation::spawnTask(
      mainExecutor_, [handle = handle_]() -> boost::asio::awaitable<void> { co_await handle->refreshMcpServers(); },
      "MCP list refresh");
}

void SettingsMcpConfigurationSection::refreshConfiguration() {
  logSettingsInteraction(Interaction::mcpConfigRefreshClicked);
  foundation::spawnTask(
      mainExecutor_, [model = model_]() -> boost::asio::awaitable<void> { co_await model->load(); },
      "MCP configuration refresh");
}

}  // namespace wayfern
