#include "app/shell/settings_pages/settings_page_factory.hpp"

#include "app/shell/settings_pages/settings_account_page_composition.hpp"
#include "app/shell/settings_pages/settings_archived_conversations_page_composition.hpp"
#include "app/shell/settings_pages/settings_general_page_composition.hpp"
#include "app/shell/settings_pages/settings_personalization_page_composition.hpp"
#include "app/shell/settings_pages/settings_skills_page_composition.hpp"
#include "app/shell/settings_pages/settings_vodidud_page_composition.hpp"

namespace wayfern {

SettingsPageContent makeSettingsPageContent(SettingsPage page, const SettingsPageContext& context) {
  switch (page) {
    case SettingsPage::account:
      return makeSettingsAccountPageContent(context);

    case SettingsPage::general:
      return makeSettingsGeneralPageContent(context);

    case SettingsPage::personalization:
      return makeSettingsPersonalizationPage(context);

    case SettingsPage::archivedConversations:
      return makeSettingsArchivedConversationsPageContent(context);

    case SettingsPage::skillsAndMcp:
      return makeSettingsSkillsPageContent(context);

    case SettingsPage::vodidud:
      return makeSettingsVodiDUDPageContent(context);
  }
  return {};
}

}  // namespace wayfern
