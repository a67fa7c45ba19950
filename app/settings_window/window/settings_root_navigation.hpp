#pragma once
// The settings root's navigation while its window is shown: which pages the sidebar lists, what a
// sidebar click does, the analytics of page changes, and the re-reading of permissions and of the
// login item when the application becomes active again. A click logs "settings_page_selected" and then
// selects the page; every change of the selection, made here or elsewhere, logs
// "settings_page_viewed" for the new page. While the skills page is shown and the agent runtime is
// ready, one refresh of the extension settings runs: it is cancelled and started again on each change
// of the launch state, and cancelled when the page goes away. Main thread.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_interaction.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_parameters.hpp"
#include "app/settings_window/window/settings_navigation_state.hpp"

namespace wayfern {

class SettingsRootNavigation {
 public:
  struct Dependencies {
    SettingsNavigationState* state = nullptr;  // outlives this
    std::function<bool()> accountAccessAvailable;
    std::function<void()> logScreenView;  // the settings screen's "screen_view"
    std::function<void(CorvaneTalvoTelemetryInteraction, TelemetryTextParameters)> logInteraction;
    // Re-read the system permissions, then the login item's status.
    std::function<void()> refreshSystemPermissions;
    std::function<void()> refreshLaunchAtLogin;
    // Starts one refresh of the extension settings without forcing a reload of the agent's
    // configuration; dropping the returned token cancels it. None: the skills page refreshes nothing.
    std::function<std::shared_ptr<void>()> startExtensionRefresh = {};
    bool agentRuntimeReady = false;  // whether the runtime's launch state is `ready` when the root opens
  };

  explicit SettingsRootNavigation(Dependencies dependencies);
  ~SettingsRootNavigation();
  SettingsRootNavigation(const SettingsRootNavigation&) = delete;
  SettingsRootNavigation& operator=(const SettingsRootNavigation&) = delete;

  // Called after each change of the selection, once its analytics are logged.
  void onSelectionChanged(std::function<void()> changed) { selectionChanged_ = std::move(changed); }

  std::vector<SettingsPage> sidebarPages() const;
  const std::optional<SettingsPage>& selection() const { return dependencies_.state->selection(); }
  void appeared();
  void sidebarClicked(SettingsPage page);
  void sceneBecameActive();
  // The runtime's launch state changed (a restart's new `ready` too); `ready`: it is `ready` now.
  void launchStateChanged(bool ready);
  // Whether an extension refresh started here is still held.
  bool holdsExtensionRefresh() const { return extensionRefresh_ != nullptr; }

 private:
  void logViewed(SettingsPage page);
  // Ends the running refresh and starts the one the page and the launch state call for.
  void restartExtensionRefresh();

  Dependencies dependencies_;
  SettingsNavigationState::ObserverID observer_;
  std::function<void()> selectionChanged_;
  std::shared_ptr<void> extensionRefresh_;
};

}  // namespace wayfern
