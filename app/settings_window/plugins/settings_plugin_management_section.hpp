#pragma once
// SettingsPluginManagementSection: the plugins and marketplaces section's state and actions over the
// model it creates over the extension settings handle's plugin requests and keeps for its lifetime. Its
// own fields are the plugin whose detail sheet is open, the draft of the marketplace editor, the
// marketplace whose removal awaits confirmation, the search text and the chosen category. The view draws
// `content()` and the rows' states, calls the actions, and tells the section while it is on screen
// (`shown()`). While shown, the section keeps its catalog current: a forced read when the runtime is back
// after a catalog read failed on the way to it, and one whenever the office tools become or stop being
// installed; only changes after it came on screen count. A catalog without the chosen category sets the
// menu back to all categories. Main thread only. Tasks the actions start run to their end also when the
// section has gone; they keep the model alive and touch the section only while it exists. Made with
// std::make_shared.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/settings_window/plugin_management/settings_plugin_management_model.hpp"
#include "app/runtime_composition/agent_runtime_launch_state.hpp"
#include "app/settings_window/plugins/settings_plugin_management_content.hpp"
#include "app/settings_window/plugins/settings_plugin_row_presentation.hpp"
#include "foundation/concurrency/observer_list.hpp"

namespace foundation {
class Clock;
}

namespace wayfern {

class OfficeToolsInstallationHandle;

class SettingsPluginManagementSection : public std::enable_shared_from_this<SettingsPluginManagementSection> {
 public:
  struct Dependencies {
    // Required: the extension settings handle's plugin requests, shared with the page's other sections.
    std::shared_ptr<PluginSettingsBackend> backend;
    // The handle's office tools; none: there are none to follow.
    std::shared_ptr<OfficeToolsInstallationHandle> officeTools;
    boost::asio::any_io_executor mainExecutor;  // the handle's
    foundation::Clock* clock = nullptr;         // required; the automatic updates' clock
    AgentRuntimeLaunchState launchState;        // the application model's at creation
  };

  explicit SettingsPluginManagementSection(Dependencies dependencies);
  ~SettingsPluginManagementSection();
  SettingsPluginManagementSection(const SettingsPluginManagementSection&) = delete;
  SettingsPluginManagementSection& operator=(const SettingsPluginManagementSection&) = delete;

  const std::shared_ptr<SettingsPluginManagementModel>& model() const { return model_; }
  const std::optional<AgentPluginSummary>& selectedPlugin() const { return selectedPlugin_; }
  const std::optional<SettingsPluginMarketplaceDraft>& marketplaceDraft() const { return marketplaceDraft_; }
  const std::optional<AgentPluginMarketplace>& pendingMarketplaceRemoval() const { return pendingMarketplaceRemoval_; }
  const std::string& pluginSearchQuery() const { return pluginSearchQuery_; }
  const std::string& selectedPluginCategory() const { return selectedPluginCategory_; }
  bool runtimeReady() const;

  // The cards over the model's catalog: valid until the model's catalog changes.
  SettingsPluginManagementContent content() const;
  SettingsPluginRowState rowState(const AgentPluginSummary& plugin) const;
  // The model upgrades every marketplace, or changes this one.
  bool isMarketplaceBusy(const AgentPluginMarketplace& marketplace) const;
  // The editor's saving flag: a marketplace is being added or removed.
  bool isSavingMarketplace() const { return !model_->pendingMarketplaceNames().empty(); }

  std::uint64_t addObserver(std::function<void()> observer) { return observers_.add(std::move(observer)); }
  void removeObserver(std::uint64_t token) { observers_.remove(token); }

  // The task of the section being on screen: the model's automatic updates. The view starts it each time
  // the section is mapped and cancels it when it is unmapped; meanwhile the reload triggers listen.
  boost::asio::awaitable<void> shown();
  // Every change of the application model's launch state.
  void setAgentRuntimeLaunchState(const AgentRuntimeLaunchState& state);

  // The refresh buttons of the available plugins card and the failure card.
  void refresh();
  void setSearchQuery(std::string query);
  // A new choice in the category menu; empty is all categories.
  void selectCategory(std::string category);
  // A plugin row's actions.
  void showDetails(const AgentPluginSummary& plugin);
  void install(const AgentPluginSummary& plugin);
  // The detail sheet closed, in any way.
  void dismissDetails();
  // The add button, the editor's Save (closes the editor once the marketplace is added) and any other
  // way the editor closes.
  void addMarketplace();
  boost::asio::awaitable<void> saveMarketplace(SettingsPluginMarketplaceDraft draft);
  void dismissMarketplaceEditor();
  // A marketplace row's remove button; the dialog's destructive action; any other way the dialog closes.
  void requestRemoval(const AgentPluginMarketplace& marketplace);
  void confirmRemoval();
  void dismissRemoval();

 private:
  void modelChanged(SettingsPluginManagementModel::Field field);
  void officeToolsChanged();
  bool officeToolsInstalled() const;
  void forceCatalogLoad();

  const std::shared_ptr<OfficeToolsInstallationHandle> officeTools_;
  const boost::asio::any_io_executor mainExecutor_;
  const std::shared_ptr<SettingsPluginManagementModel> model_;
  AgentRuntimeLaunchState launchState_;
  std::optional<AgentPluginSummary> selectedPlugin_;
  std::optional<SettingsPluginMarketplaceDraft> marketplaceDraft_;
  std::optional<AgentPluginMarketplace> pendingMarketplaceRemoval_;
  std::string pluginSearchQuery_;
  std::string selectedPluginCategory_;
  std::optional<AgentPluginCatalogSearch> catalogSearch_;  // over the model's catalog, made as it changes
  // While on screen: the values the reload triggers compare with.
  std::optional<bool> shownRuntimeReady_;
  std::optional<bool> shownOfficeToolsInstalled_;
  foundation::ObserverList observers_;
  std::uint64_t modelObservation_ = 0;
  std::uint64_t officeToolsObservation_ = 0;
};

}  // namespace wayfern
