#include "app/settings_window/window/settings_page_language.hpp"

#include <string_view>
#include <vector>

#include "app/settings_window/style/settings_string_table.hpp"

namespace wayfern {
namespace {

// The page's texts by key group: its own and the shared ones it shows (the copy and refresh buttons, the
// load failure, Cancel and Close, Report a Problem).
std::vector<std::string_view> pageKeyGroups(SettingsPage page) {
  switch (page) {
    case SettingsPage::account:
      return {"settings.account", "settings.value", "settings.failure"};
    case SettingsPage::general:
      return {"settings.general", "settings.launchAtLogin", "settings.appearance", "settings.language",
              "settings.shortcut", "settings.permissions", "permission", "feedback", "settings.shareApp",
              "settings.about", "settings.value", "settings.failure"};
    case SettingsPage::personalization:
      return {"settings.personalization", "settings.memory", "settings.value", "settings.failure"};
    case SettingsPage::archivedConversations:
      // Its rows' words are a catalog of their own, complete in each language it has.
      return {"settings.archived"};
    case SettingsPage::skillsAndMcp:
      return {"settings.extensions", "home.signIn.diagnostics", "common", "settings.value", "settings.failure"};
    case SettingsPage::vodidud:
      return {"settings.vodidud", "VodiDUD", "feedback.reportTitle", "settings.value", "settings.failure"};
  }
  return {};
}

}  // namespace

WayfernLanguage settingsPageLanguage(SettingsPage page, WayfernLanguage language) {
  return settingsLanguageCovering(pageKeyGroups(page), language);
}

WayfernLanguage settingsSidebarLanguage(WayfernLanguage language) {
  std::vector<std::string_view> titles{"settings.selection.title"};
  for (const SettingsPage page : foundation::allCases<SettingsPage>()) titles.push_back(settingsPageTitle(page).key);
  return settingsLanguageCovering(titles, language);
}

}  // namespace wayfern
