#include "app/settings_window/window/settings_page.hpp"

namespace wayfern {

std::string_view settingsPageRawValue(SettingsPage page) { return foundation::caseName(page); }

std::optional<SettingsPage> settingsPageFromText(std::string_view text) {
  return foundation::caseFromName<SettingsPage>(text);
}

SettingsSidebarIcon settingsPageSidebarIcon(SettingsPage page) {
  using Kind = SettingsSidebarIcon::Kind;
  switch (page) {
    case SettingsPage::account:
    case SettingsPage::archivedConversations: return {Kind::asset, "SettingsDiscoverIcon"};
    case SettingsPage::general: return {Kind::asset, "SettingsGeneralIcon"};
    case SettingsPage::personalization: return {Kind::symbol, "bolt.circle"};
    case SettingsPage::skillsAndMcp: return {Kind::asset, "SettingsExtensionsIcon"};
    case SettingsPage::vodidud: return {Kind::symbol, "link"};
  }
  return {Kind::symbol, "gearshape"};
}

const SettingsText& settingsPageTitle(SettingsPage page) {
  switch (page) {
    case SettingsPage::account: return kSettingsAccountTitle;
    case SettingsPage::general: return kSettingsGeneralTitle;
    case SettingsPage::personalization: return kSettingsPersonalizationTitle;
    case SettingsPage::archivedConversations: return kSettingsArchivedTitle;
    case SettingsPage::skillsAndMcp: return kSettingsExtensionsTitle;
    case SettingsPage::vodidud: return kVodiDUD;
  }
  return kSettingsSelectionTitle;
}

std::string_view settingsPageTelemetryValue(SettingsPage page) {
  switch (page) {
    case SettingsPage::archivedConversations: return "archived_conversations";
    case SettingsPage::skillsAndMcp: return "skills_and_mcp";
    default: return settingsPageRawValue(page);
  }
}

bool settingsPageShowsRuntimeBanner(SettingsPage page) {
  return page == SettingsPage::personalization || page == SettingsPage::skillsAndMcp;
}

std::vector<SettingsPage> visibleSettingsPages(bool accountAccessAvailable) {
  std::vector<SettingsPage> pages;
  for (const SettingsPage page : foundation::allCases<SettingsPage>()) {
    if (page != SettingsPage::account || accountAccessAvailable) pages.push_back(page);
  }
  return pages;
}

}  // namespace wayfern
