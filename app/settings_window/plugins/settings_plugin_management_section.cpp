#include "app/settings_window/plugins/settings_plugin_management_section.hpp"

#include "app/agent_tools/office_tools/handle/office_tools_installation_handle.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "app/settings_window/plugin_management/plugin_telemetry_attributes.hpp"
#include "app/settings_window/plugin_management/scope_end.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {
namespace {

using Interaction = CorvaneTalvoTelemetryInteraction;
using Field = SettingsPluginManagementModel::Field;

void logSettingsInteraction(Interaction interaction, TelemetryTextParameters parameters = {}) {
  logTelemetryInteraction(interaction, CorvaneTalvoTelemetrySurface::settings, std::move(parameters));
}

// A plugin row's attributes: the plugin's, with "source" "list".
TelemetryTextParameters listAttributes(const AgentPluginSummary& plugin) {
  auto attributes = pluginTelemetryAttributes(plugin);
  attributes["source"] = "list";
  return attributes;
}

}  // namespace

SettingsPluginManagementSection::SettingsPluginManagementSection(Dependencies dependencies)
    : officeTools_(std::move(dependencies.officeTools)),
      mainExecutor_(std::move(dependencies.mainExecutor)),
      model_(
          SettingsPluginManagementModel::create(mainExecutor_, std::move(dependencies.backend), *dependencies.clock)),
      launchState_(std::move(dependencies.launchState)) {
  modelObservation_ = model_->addObserver([this](Field field) { modelChanged(field); });
  if (officeTools_) officeToolsObservation_ = officeTools_->addObserver([this] { officeToolsChanged(); });
}

SettingsPluginManagementSection::~SettingsPluginManagementSection() {
  model_->removeObserver(modelObservation_);
  if (officeTools_) officeTools_->removeObserver(officeToolsObservation_);
}

bool SettingsPluginManagementSection::runtimeReady() const {
  return launchState_.kind() == AgentRuntimeLaunchState::Case::ready;
}

bool SettingsPluginManagementSection::officeToolsInstalled() const {
  return officeTools_ && officeTools_->phase().kind == OfficeToolsInstallationPhase::Case::installed;
}

SettingsPluginManagementContent SettingsPluginManagementSection::content() const {
  return SettingsPluginManagementContent::make(
      {.catalog = model_->catalog(),
       .catalogSearch = catalogSearch_ ? &*catalogSearch_ : nullptr,
       .isLoading = model_->isLoading(),
       .isAutomaticallyUpdating = model_->isAutomaticallyUpdating(),
       .hasFailure = model_->failureCode().has_value() || model_->catalogFailure().has_value(),
       .runtimeReady = runtimeReady(),
       .searchQuery = pluginSearchQuery_,
       .selectedCategory = selectedPluginCategory_});
}

SettingsPluginRowState SettingsPluginManagementSection::rowState(const AgentPluginSummary& plugin) const {
  const std::string key = pluginKey(plugin);
  const auto& catalog = model_->catalog();
  return {.featured = catalog && std::ranges::find(catalog->featuredPluginIDs, plugin.pluginID) !=
                                     catalog->featuredPluginIDs.end(),
          .pending = model_->pendingPluginIDs().contains(key),
          .outcomeUnknown = model_->pluginOutcomeUnknownIDs().contains(key)};
}

bool SettingsPluginManagementSection::isMarketplaceBusy(const AgentPluginMarketplace& marketplace) const {
  return model_->isAutomaticallyUpdating() || model_->pendingMarketplaceNames().contains(marketplace.name);
}

boost::asio::awaitable<void> SettingsPluginManagementSection::shown() {
  shownRuntimeReady_ = runtimeReady();
  shownOfficeToolsInstalled_ = officeToolsInstalled();
  // The triggers stop listening when the task ends, however it ends.
  const ScopeEnd scope([section = weak_from_this()] {
    if (const auto alive = section.lock()) {
      alive->shownRuntimeReady_.reset();
      alive->shownOfficeToolsInstalled_.reset();
    }
  });
  const auto model = model_;
  co_await model->runAutomaticUpdates();
}

void SettingsPluginManagementSection::setAgentRuntimeLaunchState(const AgentRuntimeLaunchState& state) {
  observers_.assign(launchState_, state);
  if (!shownRuntimeReady_) return;
  const bool ready = runtimeReady();
  if (ready == std::exchange(*shownRuntimeReady_, ready)) return;
  if (ready && model_->catalogFailedOnRuntimeConnection()) forceCatalogLoad();
}

void SettingsPluginManagementSection::officeToolsChanged() {
  observers_.notify();
  if (!shownOfficeToolsInstalled_) return;
  const bool installed = officeToolsInstalled();
  if (installed != std::exchange(*shownOfficeToolsInstalled_, installed)) forceCatalogLoad();
}

void SettingsPluginManagementSection::forceCatalogLoad() {
  foundation::spawnTask(
      mainExecutor_, [model = model_]() -> boost::asio::awaitable<void> { co_await model->loadCatalog(true); },
      "plugin catalog reload");
}

void SettingsPluginManagementSection::modelChanged(Field field) {
  if (field == Field::catalog) {
    const auto& catalog = model_->catalog();
    catalogSearch_.reset();
    if (catalog) catalogSearch_.emplace(*catalog);
    // No telemetry: the user did not choose this.
    auto category = settingsPluginCategoryAfterCatalogChange(selectedPluginCategory_, catalog);
    if (category != selectedPluginCategory_) selectedPluginCategory_ = std::move(category);
  }
  observers_.notify();
}

void SettingsPluginManagementSection::refresh() {
  logSettingsInteraction(Interaction::pluginsRefreshClicked, {{"source", "list"}, {"object_kind", "plugin"}});
  foundation::spawnTask(
      mainExecutor_, [model = model_]() -> boost::asio::awaitable<void> { co_await model->refreshNow(); },
      "plugin refresh");
}

void SettingsPluginManagementSection::setSearchQuery(std::string query) {
  observers_.assign(pluginSearchQuery_, std::move(query));
}

void SettingsPluginManagementSection::selectCategory(std::string category) {
  logSettingsInteraction(Interaction::pluginCategorySelected, {{"filter", category.empty() ? "all" : "category"}});
  observers_.assign(selectedPluginCategory_, std::move(category));
}

void SettingsPluginManagementSection::showDetails(const AgentPluginSummary& plugin) {
  logSettingsInteraction(Interaction::pluginDetailsClicked, listAttributes(plugin));
  model_->clearDetail();
  observers_.assign(selectedPlugin_, std::optional(plugin));
}

void SettingsPluginManagementSection::install(const AgentPluginSummary& plugin) {
  logSettingsInteraction(Interaction::pluginInstallClicked, listAttributes(plugin));
  foundation::spawnTask(
      mainExecutor_,
      [model = model_, plugin]() -> boost::asio::awaitable<void> { (void)co_await model->install(plugin); },
      "plugin install");
}

void SettingsPluginManagementSection::dismissDetails() { observers_.assign(selectedPlugin_, {}); }

void SettingsPluginManagementSection::addMarketplace() {
  logSettingsInteraction(Interaction::marketplaceAddClicked);
  observers_.assign(marketplaceDraft_, std::optional(SettingsPluginMarketplaceDraft{}));
}

boost::asio::awaitable<void> SettingsPluginManagementSection::saveMarketplace(SettingsPluginMarketplaceDraft draft) {
  const auto section = weak_from_this();
  const auto model = model_;
  const bool added = co_await model->addMarketplace(std::move(draft));
  const auto alive = section.lock();
  if (added && alive) alive->observers_.assign(alive->marketplaceDraft_, {});
}

void SettingsPluginManagementSection::dismissMarketplaceEditor() { observers_.assign(marketplaceDraft_, {}); }

void SettingsPluginManagementSection::requestRemoval(const AgentPluginMarketplace& marketplace) {
  logSettingsInteraction(Interaction::marketplaceRemoveClicked);
  observers_.assign(pendingMarketplaceRemoval_, std::optional(marketplace));
}

void SettingsPluginManagementSection::confirmRemoval() {
  if (!pendingMarketplaceRemoval_) return;
  foundation::spawnTask(
      mainExecutor_,
      [section = weak_from_this(), model = model_,
       marketplace = *pendingMarketplaceRemoval_]() -> boost::asio::awaitable<void> {
        logSettingsInteraction(Interaction::marketplaceRemoveConfirmed);
        co_await model->remove(marketplace);
        // A removal asked for meanwhile of another marketplace keeps its dialog.
        const auto alive = section.lock();
        if (alive && alive->pendingMarketplaceRemoval_ == marketplace) {
          alive->observers_.assign(alive->pendingMarketplaceRemoval_, {});
        }
      },
      "marketplace removal");
  // The dialog closes with its action.
  observers_.assign(pendingMarketplaceRemoval_, {});
}

void SettingsPluginManagementSection::dismissRemoval() { observers_.assign(pendingMarketplaceRemoval_, {}); }

}  // namespace wayfern
