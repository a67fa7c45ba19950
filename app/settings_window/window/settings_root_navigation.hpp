#pragma once
// The settings root's navigation while its window is shown: which pages the sidebar lists, what a
// sidebar click does, the analytics of page changes, and the re-reading of permissions and of the
// login item when the application becomes active again. A click logs "settings_page_selected" and then
// selects the page; every change of the selection, made here or elsewhere, logs
// "settings_page_viewed" for the new page. Main thread.
#include <functional>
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

 private:
  void logViewed(SettingsPage page);

  Dependencies dependencies_;
  SettingsNavigationState::ObserverID observer_;
  std::function<void()> selectionChanged_;
};

}  // namespace wayfern
