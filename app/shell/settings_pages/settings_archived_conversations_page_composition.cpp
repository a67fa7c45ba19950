#include "app/shell/settings_pages/settings_archived_conversations_page_composition.hpp"

#include "platform/main_loop/glib_main_context_executor.hpp"
#include "app/settings_window/archive/settings_archived_conversations_view.hpp"
#include "app/shell/composition/application_composition.hpp"

namespace wayfern {

SettingsPageContent makeSettingsArchivedConversationsPageContent(const SettingsPageContext& context) {
  ApplicationComposition& composition = *context.composition;
  const AppModel& application = *composition.appModel();
  auto page = std::make_unique<SettingsArchivedConversationsPageModel>(SettingsArchivedConversationsPageModel::Dependencies{
      .history = {.mainExecutor = GLibMainContextExecutor{},
                  .conversationHistory = application.conversationHistory(),
                  .conversationHistoryListChanges = application.conversationHistoryListChanges(),
                  .managementService = HomeThreadManagementService(application.agentRuntime(), composition.clock()),
                  // The page opens no conversation.
                  .conversations = nullptr},
      .clock = &composition.clock(),
      .activeHomeModel = composition.homeViewModel()});
  auto view = std::make_shared<SettingsArchivedConversationsView>(
      std::move(page), context.language ? context.language() : WayfernLanguage::english);
  return {view->widget(), view};
}

}  // namespace wayfern
