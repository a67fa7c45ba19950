#include "app/shell/settings_pages/settings_page_factory.hpp"

#include "app/shell/settings_pages/settings_skills_page_composition.hpp"

namespace wayfern {

SettingsPageContent makeSettingsPageContent(SettingsPage page, const SettingsPageContext& context) {
  (void)context;
  switch (page) {
    case SettingsPage::account:
      return {};

    case SettingsPage::general:
      return {};

    case SettingsPage::personalization:
      return {};

    case SettingsPage::archivedConversations:
      return {};

    case SettingsPage::skillsAndMcp:
      return makeSettingsSkillsPageContent(context);

    case SettingsPage::vodidud:
      return {};
  }
  return {};
}

}  // namespace wayfern
