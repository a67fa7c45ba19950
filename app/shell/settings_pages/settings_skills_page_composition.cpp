#include "app/shell/settings_pages/settings_skills_page_composition.hpp"

#include "platform/main_loop/glib_main_context_executor.hpp"
#include "app/settings_window/mcp_configuration/view/settings_mcp_configuration_section_view.hpp"
#include "app/settings_window/mcp_editor/settings_mcp_configuration_editor_sheet.hpp"
#include "app/settings_window/mcp_resources/view/settings_mcp_resource_sheet.hpp"
#include "app/settings_window/office_tools/settings_office_tools_section.hpp"
#include "app/settings_window/general/settings_uri_launch.hpp"
#include "app/settings_window/plugin_detail/settings_plugin_detail_sheet.hpp"
#include "app/settings_window/plugin_detail/settings_plugin_icon_loader.hpp"
#include "app/settings_window/plugin_detail/settings_plugin_icon_view.hpp"
#include "app/settings_window/plugins/settings_plugin_install_block_text.hpp"
#include "app/settings_window/plugins/view/settings_plugin_management_section_view.hpp"
#include "app/settings_window/skills/settings_agent_extensions_view.hpp"
#include "app/shell/settings_pages/settings_browser_integration_section_composition.hpp"
#include "app/shell/composition/application_composition.hpp"
#include "platform/http/http_transfer_thread.hpp"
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

// The office tools card over the page's handle, which offers the application's office tools installation.
SettingsPageContent makeOfficeToolsSection(const std::shared_ptr<AgentExtensionSettingsHandle>& handle,
                                           WayfernLanguage language) {
  auto section = std::make_shared<SettingsOfficeToolsSection>(handle, language);
  return {section->widget(), section};
}

// The page's view and the end of the model's observer for it, which go together.
struct SkillsPageParts {
  AgentRuntimeLaunchStateObservation launchStateObservation;
  std::shared_ptr<SettingsAgentExtensionsView> view;
};

// The plugins section over the page's handle; its detail sheet and icons come with its view.
std::shared_ptr<SettingsPluginManagementSection> makePluginManagementSection(
    ApplicationComposition& composition, const std::shared_ptr<AgentExtensionSettingsHandle>& handle) {
  return std::make_shared<SettingsPluginManagementSection>(
      SettingsPluginManagementSection::Dependencies{.backend = makeHandlePluginSettingsBackend(handle),
                                                    .officeTools = handle->officeTools(),
                                                    .mainExecutor = GLibMainContextExecutor{},
                                                    .clock = &composition.clock(),
                                                    .launchState = AgentRuntimeLaunchState::notStarted()});
}

// A plugin's detail sheet and its icon tiles, their images loaded once for the page over the application's
// transfers and decoded on the application's blocking executor, so the page and its loads may let go of
// the loader anywhere.
SettingsPluginSectionPresenters pluginSectionPresenters(ApplicationComposition& composition, WayfernLanguage language) {
  auto icons = std::make_shared<SettingsPluginIconLoader>(
      composition.blocking(), SettingsPluginIconLoader::Fetching{.multi = &composition.httpTransfers()->multi()});
  return {
      .presentDetail =
          [icons, language](GtkWidget* anchor, const AgentPluginSummary& plugin,
                            std::shared_ptr<SettingsPluginManagementModel> model,
                            std::function<void()> dismiss) -> std::shared_ptr<void> {
        return presentSettingsPluginDetail(anchor, plugin,
                                           {.model = std::move(model),
                                            .icons = icons,
                                            .dismiss = nullptr,
                                            .openURL = [](const std::string& url) { launchSettingsURI(url, "plugin link"); },
                                            .blockReasonText = settingsPluginInstallBlockText,
                                            .language = language},
                                           std::move(dismiss));
      },
      .makeIcon = [icons](const AgentPluginSummary& plugin, int size) {
        return SettingsPluginIconView::tileOwningItsView(plugin.icon, size, icons, GLibMainContextExecutor{});
      }};
}

SettingsPageContent makePluginManagementSectionView(std::shared_ptr<SettingsPluginManagementSection> section,
                                                    SettingsPluginSectionPresenters presenters,
                                                    WayfernLanguage language) {
  auto view = std::make_shared<SettingsPluginManagementSectionView>(std::move(section), GLibMainContextExecutor{},
                                                                    language, std::move(presenters));
  GtkWidget* widget = view->widget();
  return {widget, std::move(view)};
}

}  // namespace

SettingsPageContent makeSettingsSkillsPageContent(const SettingsPageContext& context) {
  const auto& handle = context.composition->appModel()->agentExtensionSettings();
  if (!handle) return {};
  const WayfernLanguage language = context.language();
  auto page = std::make_shared<SettingsAgentExtensionsPage>(SettingsAgentExtensionsPage::Dependencies{
      .handle = handle, .mainExecutor = GLibMainContextExecutor{}, .launchState = AgentRuntimeLaunchState::notStarted()});
  auto plugins = makePluginManagementSection(*context.composition, handle);
  auto parts = std::make_shared<SkillsPageParts>();
  // The model tells the current state at once and every change later, on its strand, until the page
  // goes; the page and its plugins section hear of them on the main context.
  context.composition->spawn(context.composition->appModel()->observeAgentRuntimeLaunchState(
      [page = std::weak_ptr<SettingsAgentExtensionsPage>(page),
       plugins = std::weak_ptr<SettingsPluginManagementSection>(plugins)](const AgentRuntimeLaunchState& state) {
        platform::runOnMainContext([page, plugins, state] {
          if (const auto shown = page.lock()) shown->setAgentRuntimeLaunchState(state);
          if (const auto shown = plugins.lock()) shown->setAgentRuntimeLaunchState(state);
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
          .makeOfficeToolsSection = [handle, language] { return makeOfficeToolsSection(handle, language); },
          .makeMcpConfigurationSection = [handle, language] { return makeMcpConfigurationSection(handle, language); },
          .makePluginManagementSection =
              [plugins, language, composition = context.composition] {
                return makePluginManagementSectionView(plugins, pluginSectionPresenters(*composition, language), language);
              }},
      language);
  GtkWidget* widget = parts->view->widget();
  return {widget, std::move(parts)};
}

}  // namespace wayfern
