#include "app/settings_window/plugin_management/settings_plugin_management_model.hpp"

#include <algorithm>

#include "app/agent_tools/failure_reporting/extension_settings_failure_reporting.hpp"
#include "app/feedback_telemetry/telemetry/non_fatal_error_recorder.hpp"
#include "app/settings_window/plugin_management/scope_end.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

namespace {

bool isSignedIn(const AgentMcpServer& server) {
  using Kind = AgentMcpAuthenticationStatus::Kind;
  return server.authentication.kind == Kind::bearerToken || server.authentication.kind == Kind::oAuth;
}

std::string renderedUpgradeErrors(const std::vector<AgentPluginMarketplaceUpgradeError>& errors) {
  std::string text;
  for (const auto& error : errors) {
    if (!text.empty()) text += "; ";
    text += error.name + ": " + error.message;
  }
  return text;
}

}  // namespace

std::string pluginKey(const AgentPluginSummary& plugin) { return plugin.id(); }

bool isOutcomeUnknownCode(std::string_view code) { return code.ends_with("OutcomeUnknown"); }

std::shared_ptr<SettingsPluginManagementModel> SettingsPluginManagementModel::create(
    boost::asio::any_io_executor mainExecutor, std::shared_ptr<PluginSettingsBackend> handle,
    foundation::Clock& clock) {
  return std::shared_ptr<SettingsPluginManagementModel>(
      new SettingsPluginManagementModel(std::move(mainExecutor), std::move(handle), clock));
}

SettingsPluginManagementModel::SettingsPluginManagementModel(boost::asio::any_io_executor mainExecutor,
                                                             std::shared_ptr<PluginSettingsBackend> handle,
                                                             foundation::Clock& clock)
    : mainExecutor_(std::move(mainExecutor)), handle_(std::move(handle)), clock_(clock) {}

template <class Container, class Key>
void SettingsPluginManagementModel::eraseKey(Container& container, const Key& key, Field field) {
  if (container.erase(key) > 0) observers_.notify(field);
}

bool SettingsPluginManagementModel::insertKey(std::set<std::string>& keys, const std::string& key, Field field) {
  if (!keys.insert(key).second) return false;
  observers_.notify(field);
  return true;
}

template <class Value>
void SettingsPluginManagementModel::setEntry(std::map<std::string, Value>& entries, const std::string& key, Value value,
                                             Field field) {
  const auto found = entries.find(key);
  if (found != entries.end() && found->second == value) return;
  entries.insert_or_assign(key, std::move(value));
  observers_.notify(field);
}

template void SettingsPluginManagementModel::setEntry(std::map<std::string, std::string>&, const std::string&,
                                                      std::string, Field);
template void SettingsPluginManagementModel::setEntry(std::map<std::string, std::vector<AgentPluginAppDependency>>&,
                                                      const std::string&, std::vector<AgentPluginAppDependency>, Field);

// ---- Catalog ----

boost::asio::awaitable<void> SettingsPluginManagementModel::loadCatalog(bool forceRefetch) {
  const auto self = shared_from_this();
  if (progress_.isLoading) {
    // Dropped; but a forced reload (a change that succeeded) must not be lost behind an older answer.
    if (forceRefetch) progress_.forcedReloadOwed = true;
    co_return;
  }
  assign(progress_.isLoading, true, Field::isLoading);
  const ScopeEnd loaded([this] { assign(progress_.isLoading, false, Field::isLoading); });
  co_await readCatalog(forceRefetch);
  co_await readOwedCatalogs();
}

boost::asio::awaitable<void> SettingsPluginManagementModel::readOwedCatalogs() {
  while (progress_.forcedReloadOwed) {
    progress_.forcedReloadOwed = false;
    co_await readCatalog(true);
  }
}

boost::asio::awaitable<void> SettingsPluginManagementModel::readCatalog(bool forceRefetch) {
  auto catalog = co_await handle_->loadPluginCatalog(forceRefetch);
  if (catalog) {
    applyCatalog(std::move(*catalog));
    assign(catalogFailure_, std::optional<AgentExtensionSettingsFailure>(), Field::catalogFailure);
    co_return;
  }
  reportOperationFailure(catalog.error(), kReportArea, "readCatalog(forceRefetch:)");
  assign(catalogFailure_, std::optional(catalog.error()), Field::catalogFailure);
}

void SettingsPluginManagementModel::applyCatalog(AgentPluginCatalog catalog) {
  const auto plugins = catalog.allPlugins();
  assign(catalog_, std::optional(std::move(catalog)), Field::catalog);
  for (const auto& plugin : plugins) {
    if (plugin.installed) {
      eraseKey(pluginOutcomeUnknownIDs_, pluginKey(plugin), Field::pluginOutcomeUnknownIDs);
    }
  }
  for (const auto& plugin : plugins) {
    if (plugin.installed) eraseKey(pluginOperationFailures_, pluginKey(plugin), Field::pluginOperationFailures);
  }
  for (const auto& plugin : plugins) {
    if (!plugin.installed) eraseKey(pluginUninstallFailures_, pluginKey(plugin), Field::pluginUninstallFailures);
  }
}

boost::asio::awaitable<void> SettingsPluginManagementModel::refreshNow() {
  const auto self = shared_from_this();
  if (progress_.isLoading || progress_.isAutomaticallyUpdating) co_return;
  assign(progress_.isAutomaticallyUpdating, true, Field::isAutomaticallyUpdating);
  assign(progress_.isLoading, true, Field::isLoading);
  const ScopeEnd refreshed([this] {
    assign(progress_.isLoading, false, Field::isLoading);
    assign(progress_.isAutomaticallyUpdating, false, Field::isAutomaticallyUpdating);
  });
  assign(failureCode_, std::optional<std::string>(), Field::failureCode);

  const auto upgrade = co_await handle_->upgradeMarketplaces();
  if (upgrade) {
    if (!upgrade->errors.empty()) recordPartialUpgrade(upgrade->errors);
  } else {
    reportOperationFailure(upgrade.error(), kReportArea, "refreshNow()");
    assign(failureCode_, std::optional(upgrade.error().code()), Field::failureCode);
  }
  // The upgrade's own forced read also answers any reload asked for until now.
  progress_.forcedReloadOwed = false;
  co_await readCatalog(true);
  co_await readOwedCatalogs();
}

void SettingsPluginManagementModel::recordPartialUpgrade(
    const std::vector<AgentPluginMarketplaceUpgradeError>& errors) {
  ReportableError diagnostic;
  diagnostic.domain = std::string(kReportArea);
  diagnostic.description = std::string(kPartialUpgradeFailureCode) + ": " + renderedUpgradeErrors(errors);
  diagnostic.debugDescription = diagnostic.description;
  diagnostic.localizedDescription = diagnostic.description;
  diagnostic.userInfo = {{"code", std::string(kPartialUpgradeFailureCode)}};
  recordNonFatalError(diagnostic, kReportArea);
  assign(failureCode_, std::optional<std::string>(kPartialUpgradeFailureCode), Field::failureCode);
}

boost::asio::awaitable<void> SettingsPluginManagementModel::runAutomaticUpdates() {
  const auto self = shared_from_this();
  if (!catalog_) co_await loadCatalog(false);
  for (;;) {
    // Cancellation ends the loop at its next wait (throwing operation_aborted out of this coroutine).
    co_await refreshNow();
    co_await clock_.sleepUntilContinuous(clock_.continuousNow() + kAutomaticUpdatePeriod);
  }
}

// ---- Detail ----

boost::asio::awaitable<void> SettingsPluginManagementModel::loadDetail(AgentPluginSummary plugin) {
  const auto self = shared_from_this();
  const auto requestID = foundation::Uuid::random();
  detailRequest_.id = requestID;
  assign(progress_.isLoadingDetail, true, Field::isLoadingDetail);
  assign(detailRequest_.failureCode, std::optional<std::string>(), Field::detailFailureCode);
  assign(detailRequest_.detail, std::optional<AgentPluginDetail>(), Field::detail);

  auto result = co_await handle_->readPlugin(plugin);
  if (result && pluginKey(result->summary) != pluginKey(plugin)) {
    // An answer about another plugin is a malformed answer, not one to wait behind for ever.
    result = std::unexpected(AgentExtensionSettingsFailure::responseInvalid("pluginRead"));
  }
  if (result) {
    if (detailRequest_.id != requestID) co_return;
    assign(detailRequest_.detail, std::optional(std::move(*result)), Field::detail);
    assign(progress_.isLoadingDetail, false, Field::isLoadingDetail);
    co_return;
  }
  reportOperationFailure(result.error(), kReportArea, "loadDetail(_:)");
  if (detailRequest_.id != requestID) co_return;
  assign(detailRequest_.failureCode, std::optional(result.error().code()), Field::detailFailureCode);
  assign(progress_.isLoadingDetail, false, Field::isLoadingDetail);
}

void SettingsPluginManagementModel::clearDetail() {
  detailRequest_.id.reset();
  assign(detailRequest_.detail, std::optional<AgentPluginDetail>(), Field::detail);
  assign(detailRequest_.failureCode, std::optional<std::string>(), Field::detailFailureCode);
  assign(progress_.isLoadingDetail, false, Field::isLoadingDetail);
}

// ---- Queries ----

std::optional<AgentPluginSummary> SettingsPluginManagementModel::catalogEntry(const std::string& key) const {
  if (!catalog_) return std::nullopt;
  for (auto& plugin : catalog_->allPlugins()) {
    if (pluginKey(plugin) == key) return std::move(plugin);
  }
  return std::nullopt;
}

AgentPluginSummary SettingsPluginManagementModel::currentSummary(const AgentPluginSummary& plugin) const {
  return catalogEntry(pluginKey(plugin)).value_or(plugin);
}

std::vector<AgentMcpServer> SettingsPluginManagementModel::mcpServers(const AgentPluginSummary& plugin) const {
  const std::vector<std::string>* detailNames = nullptr;
  if (detailRequest_.detail && pluginKey(detailRequest_.detail->summary) == pluginKey(plugin))
    detailNames = &detailRequest_.detail->mcpServerNames;
  std::vector<AgentMcpServer> servers;
  for (const auto& server : handle_->mcpServers()) {
    const bool ownServer = server.pluginID && *server.pluginID == plugin.pluginID;
    const bool namedByDetail = detailNames && std::ranges::find(*detailNames, server.name) != detailNames->end();
    if (ownServer || namedByDetail) servers.push_back(server);
  }
  return servers;
}

std::vector<std::string> SettingsPluginManagementModel::authenticationRequiredAppNames(
    const AgentPluginSummary& plugin) const {
  const auto apps = authenticationRequiredApps_.find(pluginKey(plugin));
  if (apps == authenticationRequiredApps_.end() || apps->second.empty()) return {};
  const auto servers = mcpServers(plugin);
  if (!servers.empty() && std::ranges::all_of(servers, isSignedIn)) return {};
  std::vector<std::string> names;
  for (const auto& app : apps->second) names.push_back(app.name);
  return names;
}

bool SettingsPluginManagementModel::requiresAuthentication(const AgentPluginSummary& plugin) const {
  if (!authenticationRequiredAppNames(plugin).empty()) return true;
  return std::ranges::any_of(mcpServers(plugin), [](const AgentMcpServer& server) {
    return server.authentication.kind == AgentMcpAuthenticationStatus::Kind::notLoggedIn;
  });
}

bool SettingsPluginManagementModel::isAuthenticating(const AgentMcpServer& server) const {
  return handle_->pendingOAuthServerNames().contains(server.name) ||
         handle_->awaitingOAuthServerNames().contains(server.name);
}

bool SettingsPluginManagementModel::catalogFailedOnRuntimeConnection() const {
  if (!catalogFailure_) return false;
  using Case = AgentExtensionSettingsFailure::Case;
  if (catalogFailure_->kind() == Case::delivery) return true;
  if (catalogFailure_->kind() != Case::runtime) return false;
  using BusCase = AgentRuntimeBusFailure::Case;
  const auto bus = std::get<AgentRuntimeBusFailure>(catalogFailure_->payload()).kind();
  return bus == BusCase::deliveryChannelUnknown || bus == BusCase::transport || bus == BusCase::runtimeUnavailable;
}

}  // namespace wayfern
