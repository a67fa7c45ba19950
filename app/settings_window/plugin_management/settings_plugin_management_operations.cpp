// The four changes of the plugin setup: each runs once per plugin or marketplace key, sends one request,
// reloads the catalog after a success, records its outcome for the pages and logs one analytics event.
#include "app/agent_tools/failure_reporting/extension_settings_failure_reporting.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "app/settings_window/plugin_management/plugin_telemetry_attributes.hpp"
#include "app/settings_window/plugin_management/scope_end.hpp"
#include "app/settings_window/plugin_management/settings_plugin_management_model.hpp"

namespace wayfern {

namespace {

using Operation = CorvaneTalvoTelemetryOperation;
using Outcome = CorvaneTalvoTelemetryOperationOutcome;

void logSuccess(Operation operation, const TelemetryTextParameters& attributes) {
  logTelemetryOperationOutcome(operation, Outcome::succeeded, Surface::settings, attributes, std::nullopt);
}

// "failed", or "outcome_unknown" when the runtime may have acted.
void logFailure(Operation operation, const TelemetryTextParameters& attributes, const std::string& code) {
  const auto outcome = isOutcomeUnknownCode(code) ? Outcome::outcomeUnknown : Outcome::failed;
  logTelemetryOperationOutcome(operation, outcome, Surface::settings, attributes, code);
}

}  // namespace

boost::asio::awaitable<bool> SettingsPluginManagementModel::install(AgentPluginSummary plugin) {
  const auto self = shared_from_this();
  const auto key = pluginKey(plugin);
  const auto entry = catalogEntry(key);
  if (!entry) {
    setEntry(pluginOperationFailures_, key, std::string(kCatalogEntryUnavailableCode), Field::pluginOperationFailures);
    co_return false;
  }
  const auto installability = entry->installBlockReason();
  if (installability.kind == AgentPluginInstallability::Kind::alreadyInstalled) co_return false;
  if (installability.kind == AgentPluginInstallability::Kind::blocked) {
    setEntry(pluginOperationFailures_, key, installability.reason->code(), Field::pluginOperationFailures);
    co_return false;
  }
  if (!insertKey(pendingPluginIDs_, key, Field::pendingPluginIDs)) co_return false;
  const ScopeEnd settled([this, key] { eraseKey(pendingPluginIDs_, key, Field::pendingPluginIDs); });
  eraseKey(pluginOperationFailures_, key, Field::pluginOperationFailures);
  eraseKey(pluginOutcomeUnknownIDs_, key, Field::pluginOutcomeUnknownIDs);
  eraseKey(authenticationRequiredApps_, key, Field::authenticationRequiredApps);

  const auto attributes = pluginTelemetryAttributes(plugin);
  auto installed = co_await handle_->installPlugin(*entry);
  if (installed) {
    setEntry(authenticationRequiredApps_, key, std::move(installed->appsNeedingAuthentication),
             Field::authenticationRequiredApps);
    co_await handle_->refresh(true);
    co_await loadCatalog(true);
    logSuccess(Operation::pluginInstall, attributes);
    co_return true;
  }
  const auto code = installed.error().code();
  reportOperationFailure(installed.error(), kReportArea, "install(_:)");
  logFailure(Operation::pluginInstall, attributes, code);
  setEntry(pluginOperationFailures_, key, code, Field::pluginOperationFailures);
  if (isOutcomeUnknownCode(code)) insertKey(pluginOutcomeUnknownIDs_, key, Field::pluginOutcomeUnknownIDs);
  co_return false;
}

boost::asio::awaitable<bool> SettingsPluginManagementModel::uninstall(AgentPluginSummary plugin) {
  const auto self = shared_from_this();
  const auto key = pluginKey(plugin);
  if (!insertKey(pendingPluginIDs_, key, Field::pendingPluginIDs)) co_return false;
  const ScopeEnd settled([this, key] { eraseKey(pendingPluginIDs_, key, Field::pendingPluginIDs); });
  assign(failureCode_, std::optional<std::string>(), Field::failureCode);
  eraseKey(pluginUninstallFailures_, key, Field::pluginUninstallFailures);

  const auto attributes = pluginTelemetryAttributes(plugin);
  const auto uninstalled = co_await handle_->uninstallPlugin(plugin);
  if (uninstalled) {
    co_await loadCatalog(true);
    logSuccess(Operation::pluginUninstall, attributes);
    co_return true;
  }
  const auto code = uninstalled.error().code();
  reportOperationFailure(uninstalled.error(), kReportArea, "uninstall(_:)");
  logFailure(Operation::pluginUninstall, attributes, code);
  assign(failureCode_, std::optional(code), Field::failureCode);
  setEntry(pluginUninstallFailures_, key, code, Field::pluginUninstallFailures);
  co_return false;
}

boost::asio::awaitable<bool> SettingsPluginManagementModel::addMarketplace(SettingsPluginMarketplaceDraft draft) {
  const auto self = shared_from_this();
  const auto key = draft.source;
  if (!insertKey(pendingMarketplaceNames_, key, Field::pendingMarketplaceNames)) co_return false;
  const ScopeEnd settled([this, key] { eraseKey(pendingMarketplaceNames_, key, Field::pendingMarketplaceNames); });
  assign(failureCode_, std::optional<std::string>(), Field::failureCode);

  const auto added = co_await handle_->addMarketplace(draft.source, draft.requestRefName(), draft.requestSparsePaths());
  if (added) {
    co_await loadCatalog(true);
    logSuccess(Operation::marketplaceAdd, {});
    co_return true;
  }
  const auto code = added.error().code();
  reportOperationFailure(added.error(), kReportArea, "addMarketplace(_:)");
  logFailure(Operation::marketplaceAdd, {}, code);
  assign(failureCode_, std::optional(code), Field::failureCode);
  co_return false;
}

boost::asio::awaitable<void> SettingsPluginManagementModel::remove(AgentPluginMarketplace marketplace) {
  const auto self = shared_from_this();
  const auto key = marketplace.name;
  if (!insertKey(pendingMarketplaceNames_, key, Field::pendingMarketplaceNames)) co_return;
  const ScopeEnd settled([this, key] { eraseKey(pendingMarketplaceNames_, key, Field::pendingMarketplaceNames); });
  assign(failureCode_, std::optional<std::string>(), Field::failureCode);

  const auto removed = co_await handle_->removeMarketplace(std::move(marketplace));
  if (removed) {
    logSuccess(Operation::marketplaceRemove, {});
    co_await loadCatalog(true);
    co_return;
  }
  const auto code = removed.error().code();
  reportOperationFailure(removed.error(), kReportArea, "remove(_:)");
  logFailure(Operation::marketplaceRemove, {}, code);
  assign(failureCode_, std::optional(code), Field::failureCode);
}

}  // namespace wayfern
