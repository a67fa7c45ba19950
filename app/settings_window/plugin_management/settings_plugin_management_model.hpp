#pragma once
// SettingsPluginManagementModel: the one stateful object behind the plugin settings pages. It holds the
// runtime's plugin catalog, the detail a detail page shows, the progress flags, the operations in flight
// per plugin and marketplace, and the failure codes the pages turn into messages. It changes nothing
// itself: every request goes to its backend (the extension settings handle, shared with the other pages).
//
// Main thread only. Observers hear which field changed; assigning an equal value tells nobody. The
// operations are coroutines run on the main thread by their callers (awaited, or started with
// `foundation::spawnTask` on `mainExecutor()`); each keeps the model alive until it ends, so an operation
// started by a page runs to its end even when the page goes. Catalog loads and refreshes do not overlap: one asked for meanwhile is dropped, except
// that a forced reload asked for during one is performed once when it ends (so a change that succeeded
// meanwhile is never hidden behind an older answer).
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/settings_window/plugin_management/plugin_settings_backend.hpp"
#include "app/settings_window/plugin_management/settings_plugin_marketplace_draft.hpp"
#include "foundation/concurrency/observer_list.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/text/uuid.hpp"

namespace foundation {
class Clock;
}

namespace wayfern {

// The key of every per-plugin set and map: marketplace name "::" plugin ID.
std::string pluginKey(const AgentPluginSummary& plugin);

// A failure code the runtime may or may not have acted on ("deadlineExceededOutcomeUnknown", ...).
bool isOutcomeUnknownCode(std::string_view code);

class SettingsPluginManagementModel : public std::enable_shared_from_this<SettingsPluginManagementModel> {
 public:
  // The observed fields, as observers are told of them.
  FOUNDATION_NAMED_NESTED_ENUM(Field, catalog, detail, isLoading, isAutomaticallyUpdating, isLoadingDetail,
                               pendingPluginIDs, pendingMarketplaceNames, failureCode, catalogFailure,
                               detailFailureCode, pluginOperationFailures, pluginUninstallFailures,
                               pluginOutcomeUnknownIDs, authenticationRequiredApps);

  // The period of the automatic marketplace upgrade, on the clock that counts while the machine sleeps.
  static constexpr auto kAutomaticUpdatePeriod = std::chrono::seconds(21'600);
  // The area of error reports and the domain of the partial-upgrade diagnostic.
  static constexpr std::string_view kReportArea = "plugin_settings";
  static constexpr std::string_view kPartialUpgradeFailureCode = "marketplaceUpgradePartialFailure";
  static constexpr std::string_view kCatalogEntryUnavailableCode = "pluginCatalogEntryUnavailable";

  // `clock` must outlive the model.
  static std::shared_ptr<SettingsPluginManagementModel> create(boost::asio::any_io_executor mainExecutor,
                                                               std::shared_ptr<PluginSettingsBackend> handle,
                                                               foundation::Clock& clock);
  SettingsPluginManagementModel(const SettingsPluginManagementModel&) = delete;
  SettingsPluginManagementModel& operator=(const SettingsPluginManagementModel&) = delete;

  const boost::asio::any_io_executor& mainExecutor() const { return mainExecutor_; }
  // The backend, for the MCP sign-in state and `authenticate`; its observers hear of that state's changes.
  PluginSettingsBackend& handle() const { return *handle_; }

  // ---- Observed fields ----
  const std::optional<AgentPluginCatalog>& catalog() const { return catalog_; }
  const std::optional<AgentPluginDetail>& detail() const { return detailRequest_.detail; }
  bool isLoading() const { return progress_.isLoading; }
  bool isAutomaticallyUpdating() const { return progress_.isAutomaticallyUpdating; }
  bool isLoadingDetail() const { return progress_.isLoadingDetail; }
  const std::set<std::string>& pendingPluginIDs() const { return pendingPluginIDs_; }
  const std::set<std::string>& pendingMarketplaceNames() const { return pendingMarketplaceNames_; }
  const std::optional<std::string>& failureCode() const { return failureCode_; }
  const std::optional<AgentExtensionSettingsFailure>& catalogFailure() const { return catalogFailure_; }
  const std::optional<std::string>& detailFailureCode() const { return detailRequest_.failureCode; }
  const std::map<std::string, std::string>& pluginOperationFailures() const { return pluginOperationFailures_; }
  const std::map<std::string, std::string>& pluginUninstallFailures() const { return pluginUninstallFailures_; }
  const std::set<std::string>& pluginOutcomeUnknownIDs() const { return pluginOutcomeUnknownIDs_; }
  const std::map<std::string, std::vector<AgentPluginAppDependency>>& authenticationRequiredApps() const {
    return authenticationRequiredApps_;
  }

  // Called on the main thread after every change of an observed field; the token removes it.
  std::uint64_t addObserver(std::function<void(Field)> observer) { return observers_.add(std::move(observer)); }
  void removeObserver(std::uint64_t token) { observers_.remove(token); }

  // ---- Catalog ----
  // One catalog read unless a load or refresh runs (then a forced one is owed to its end, another dropped).
  boost::asio::awaitable<void> loadCatalog(bool forceRefetch);
  // Upgrades every marketplace, then reads the catalog forced; nothing while a load or refresh runs.
  boost::asio::awaitable<void> refreshNow();
  // For the page's lifetime (cancel the task to stop): a first load when there is no catalog, then
  // `refreshNow()` at once and every six hours.
  boost::asio::awaitable<void> runAutomaticUpdates();

  // ---- Detail ----
  // Reads one plugin's detail; only the latest request lands.
  boost::asio::awaitable<void> loadDetail(AgentPluginSummary plugin);
  // Forgets the detail request and its outcome (an answer still on its way is dropped).
  void clearDetail();

  // ---- Changes (false, or nothing, when refused or skipped) ----
  boost::asio::awaitable<bool> install(AgentPluginSummary plugin);
  boost::asio::awaitable<bool> uninstall(AgentPluginSummary plugin);
  boost::asio::awaitable<bool> addMarketplace(SettingsPluginMarketplaceDraft draft);
  boost::asio::awaitable<void> remove(AgentPluginMarketplace marketplace);

  // ---- Queries ----
  // The catalog's entry of the same plugin, else `plugin` itself.
  AgentPluginSummary currentSummary(const AgentPluginSummary& plugin) const;
  // The handle's servers of the plugin: its own by plugin ID, and those its loaded detail names.
  std::vector<AgentMcpServer> mcpServers(const AgentPluginSummary& plugin) const;
  // The apps the last install named as needing sign-in, unless every server of the plugin is signed in.
  std::vector<std::string> authenticationRequiredAppNames(const AgentPluginSummary& plugin) const;
  bool requiresAuthentication(const AgentPluginSummary& plugin) const;
  bool isAuthenticating(const AgentMcpServer& server) const;
  // The last catalog read failed on the way to the runtime (the section reloads when it is back).
  bool catalogFailedOnRuntimeConnection() const;

 private:
  SettingsPluginManagementModel(boost::asio::any_io_executor mainExecutor,
                                std::shared_ptr<PluginSettingsBackend> handle, foundation::Clock& clock);

  template <class T>
  void assign(T& member, T value, Field field) {
    observers_.assign(member, std::move(value), field);
  }
  template <class Container, class Key>
  void eraseKey(Container& container, const Key& key, Field field);
  // False, telling nobody, when the key was there already.
  bool insertKey(std::set<std::string>& keys, const std::string& key, Field field);
  template <class Value>
  void setEntry(std::map<std::string, Value>& entries, const std::string& key, Value value, Field field);

  boost::asio::awaitable<void> readCatalog(bool forceRefetch);
  // The owed forced reads, while the load that owes them still holds `isLoading`.
  boost::asio::awaitable<void> readOwedCatalogs();
  void applyCatalog(AgentPluginCatalog catalog);
  void recordPartialUpgrade(const std::vector<AgentPluginMarketplaceUpgradeError>& errors);
  std::optional<AgentPluginSummary> catalogEntry(const std::string& key) const;

  const boost::asio::any_io_executor mainExecutor_;
  const std::shared_ptr<PluginSettingsBackend> handle_;
  foundation::Clock& clock_;

  struct Progress {
    bool isLoading = false;
    bool isAutomaticallyUpdating = false;
    bool isLoadingDetail = false;
    // A forced reload was asked for while a load or refresh ran.
    bool forcedReloadOwed = false;
  };
  struct DetailRequest {
    std::optional<AgentPluginDetail> detail;
    std::optional<std::string> failureCode;
    std::optional<foundation::Uuid> id;  // of the latest request; not observed
  };
  std::optional<AgentPluginCatalog> catalog_;
  std::optional<AgentExtensionSettingsFailure> catalogFailure_;
  Progress progress_;
  DetailRequest detailRequest_;
  std::set<std::string> pendingPluginIDs_;
  std::set<std::string> pendingMarketplaceNames_;
  std::optional<std::string> failureCode_;
  std::map<std::string, std::string> pluginOperationFailures_;
  std::map<std::string, std::string> pluginUninstallFailures_;
  std::set<std::string> pluginOutcomeUnknownIDs_;
  std::map<std::string, std::vector<AgentPluginAppDependency>> authenticationRequiredApps_;

  foundation::ObserverListOf<Field> observers_;
};

}  // namespace wayfern
