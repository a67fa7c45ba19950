#include "app/settings_window/window/settings_root_navigation.hpp"

#include <string>

namespace wayfern {

SettingsRootNavigation::SettingsRootNavigation(Dependencies dependencies) : dependencies_(std::move(dependencies)) {
  observer_ = dependencies_.state->observeSelection([this] {
    if (const auto& page = selection()) logViewed(*page);
    restartExtensionRefresh();
    if (selectionChanged_) selectionChanged_();
  });
}

SettingsRootNavigation::~SettingsRootNavigation() { dependencies_.state->removeObserver(observer_); }

std::vector<SettingsPage> SettingsRootNavigation::sidebarPages() const {
  return visibleSettingsPages(dependencies_.accountAccessAvailable && dependencies_.accountAccessAvailable());
}

void SettingsRootNavigation::appeared() {
  if (dependencies_.logScreenView) dependencies_.logScreenView();
  if (const auto& page = selection()) logViewed(*page);
  restartExtensionRefresh();
}

void SettingsRootNavigation::launchStateChanged(bool ready) {
  dependencies_.agentRuntimeReady = ready;
  restartExtensionRefresh();
}

void SettingsRootNavigation::restartExtensionRefresh() {
  extensionRefresh_.reset();
  if (selection() == SettingsPage::skillsAndMcp && dependencies_.startExtensionRefresh &&
      dependencies_.agentRuntimeReady) {
    extensionRefresh_ = dependencies_.startExtensionRefresh();
  }
}

void SettingsRootNavigation::sidebarClicked(SettingsPage page) {
  if (dependencies_.logInteraction) {
    dependencies_.logInteraction(CorvaneTalvoTelemetryInteraction::settingsPageSelected,
                                 {{"page", std::string(settingsPageTelemetryValue(page))}});
  }
  dependencies_.state->select(page);
}

void SettingsRootNavigation::sceneBecameActive() {
  if (dependencies_.refreshSystemPermissions) dependencies_.refreshSystemPermissions();
  if (dependencies_.refreshLaunchAtLogin) dependencies_.refreshLaunchAtLogin();
}

void SettingsRootNavigation::logViewed(SettingsPage page) {
  if (dependencies_.logInteraction) {
    dependencies_.logInteraction(CorvaneTalvoTelemetryInteraction::settingsPageViewed,
                                 {{"page", std::string(settingsPageTelemetryValue(page))}});
  }
}

}  // namespace wayfern
