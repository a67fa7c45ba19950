#include "app/shell/settings_pages/settings_skills_page_composition.hpp"

#include "app/conversation/page_bridge/item_bridge/glib_main_context_executor.hpp"
#include "app/settings_window/mcp_configuration/view/settings_mcp_configuration_section_view.hpp"
#include "app/settings_window/mcp_editor/settings_mcp_configuration_editor_sheet.hpp"
#include "app/settings_window/mcp_resources/view/settings_mcp_resource_sheet.hpp"
#include "app/settings_window/skills/settings_agent_extensions_view.hpp"
#include "app/shell/settings_pages/settings_browser_integration_section_composition.hpp"
#include "app/shell/composition/application_composition.hpp"
#include "platform/main_loop/main_context.hpp"

namespace wayfern {

namespace {

// The MCP configuration section over the page's handle, presenting the editor and the resource viewer
// as sheets over the settings window; a server's website opens in the desktop's browser.
SettingsPageContent makeMcpConfigurationSection(const std::shared_ptr<AgentExtensionSettingsHandle>& handle,
                                                WayfernLanguage language) {
  SettingsMcpSectionPresenters presenters{
      .presentEditor =
          [language](GtkWidget* anchor, std::shared_ptr<SettingsMcpConfigurationSection> section) {
            return presentSettingsMcpConfigurationEditor(anchor, std::move(section), GLibMainContextExecutor{}, language);
          },
      .presentResource =
          [handle, language](GtkWidget* anchor, AgentMcpServer server, AgentMcpResource resource) {
            return presentSettingsMcpResourceViewer(anchor, handle, std::move(server), std::move(resource),
                                                    GLibMainContextExecutor{}, language);
          },
      .openURL = {}};
  auto section = std::make_shared<SettingsMcpConfigurationSectionView>(handle, GLibMainContextExecutor{}, language,
                                                                       std::move(presenters));
  return {section->widget(), section};
}

// The page's view and the end of the model's observer for it, which go together.
struct SkillsPageParts {
  AgentRuntimeLaunchStateObservation launchStateObservation;
  std::shared_ptr<SettingsAgentExtensionsView> view;
};

}  // namespace

SettingsPageContent makeSettingsSkillsPageContent(const SettingsPageContext& context) {
  const auto& handle = context.composition->agentExtensionSettings();
  if (!handle) return {};
  const WayfernLanguage language = context.language();
  auto page = std::make_shared<SettingsAgentExtensionsPage>(SettingsAgentExtensionsPage::Dependencies{
      .handle = handle, .mainExecutor = GLibMainContextExecutor{}, .launchState = AgentRuntimeLaunchState::notStarted()});
  auto parts = std::make_shared<SkillsPageParts>();
  // The model tells the current state at once and every change later, on its strand, until the page
  // goes; the page hears of them on the main context.
  context.composition->spawn(context.composition->appModel()->observeAgentRuntimeLaunchState(
      [weak = std::weak_ptr<SettingsAgentExtensionsPage>(page)](const AgentRuntimeLaunchState& state) {
        platform::runOnMainContext([weak, state] {
          if (const auto shown = weak.lock()) shown->setAgentRuntimeLaunchState(state);
        });
      },
      parts->launchStateObservation));
  parts->view = std::make_shared<SettingsAgentExtensionsView>(
      std::move(page),
      SettingsAgentExtensionsView::Parts{
          .makeBrowserIntegrationSection =
              [composition = context.composition, language] {
                return makeSettingsBrowserIntegrationSection(*composition, language);
              },
          .makeMcpConfigurationSection = [handle, language] { return makeMcpConfigurationSection(handle, language); }},
      language);
  GtkWidget* widget = parts->view->widget();
  return {widget, std::move(parts)};
}

}  // namespace wayfern
