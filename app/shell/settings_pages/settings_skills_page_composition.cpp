#include "app/shell/settings_pages/settings_skills_page_composition.hpp"

#include "app/conversation/page_bridge/item_bridge/glib_main_context_executor.hpp"
#include "app/settings_window/skills/settings_agent_extensions_view.hpp"
#include "app/shell/composition/application_composition.hpp"
#include "platform/main_loop/main_context.hpp"

namespace wayfern {

SettingsPageContent makeSettingsSkillsPageContent(const SettingsPageContext& context) {
  const auto& handle = context.composition->agentExtensionSettings();
  if (!handle) return {};
  auto page = std::make_shared<SettingsAgentExtensionsPage>(SettingsAgentExtensionsPage::Dependencies{
      .handle = handle, .mainExecutor = GLibMainContextExecutor{}, .launchState = AgentRuntimeLaunchState::notStarted()});
  // The model tells the current state at once and every change later, on its strand; the page hears of
  // them on the main context while it exists.
  context.composition->spawn(context.composition->appModel()->observeAgentRuntimeLaunchState(
      [weak = std::weak_ptr<SettingsAgentExtensionsPage>(page)](const AgentRuntimeLaunchState& state) {
        platform::runOnMainContext([weak, state] {
          if (const auto shown = weak.lock()) shown->setAgentRuntimeLaunchState(state);
        });
      }));
  auto view = std::make_shared<SettingsAgentExtensionsView>(std::move(page), SettingsAgentExtensionsView::Parts{},
                                                            context.language());
  return {view->widget(), view};
}

}  // namespace wayfern
