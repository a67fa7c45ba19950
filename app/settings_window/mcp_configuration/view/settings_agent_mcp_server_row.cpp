#include "app/settings_window/mcp_configuration/view/settings_agent_mcp_server_row.hpp"

#include <gtk/gtk.h>

#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "app/settings_window/controls/settings_button_click.hpp"
#include "app/settings_window/style/settings_text_format.hpp"
#include "app/settings_window/mcp_configuration/view/settings_mcp_view_style_sheet.hpp"
#include "app/settings_window/mcp_configuration/view/settings_mcp_view_widgets.hpp"
#include "app/settings_window/style/settings_icons.hpp"
#include "app/settings_window/style/settings_string_table.hpp"

namespace wayfern {
namespace {

void logRowInteraction(CorvaneTalvoTelemetryInteraction interaction) {
  logTelemetryInteraction(interaction, CorvaneTalvoTelemetrySurface::settings);
}

GtkWidget* rowLabel(const SettingsAgentMcpServerRow::Contents& contents, const SettingsMcpServerRowPresentation& row,
                    const SettingsAgentMcpServerRow::Actions& actions) {
  GtkWidget* label = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  GtkWidget* dot = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_add_css_class(dot, "settings-mcp-dot");
  gtk_widget_add_css_class(dot, SettingsMcpViewStyleSheet::statusClass(row.statusColour));
  gtk_widget_set_valign(dot, GTK_ALIGN_CENTER);
  gtk_widget_set_name(dot, "settingsMcpStatusDot");
  gtk_box_append(GTK_BOX(label), dot);

  GtkWidget* names = gtk_box_new(GTK_ORIENTATION_VERTICAL, 3);
  gtk_box_append(GTK_BOX(names), settingsMcpLabel(row.displayName, "settings-mcp-name"));
  gtk_box_append(GTK_BOX(names), settingsMcpLabel(settingsCountText(kSettingsExtensionsMcpOneTool, kSettingsExtensionsMcpTools,
                                                                    row.toolCount, contents.language),
                                                  "settings-mcp-detail"));
  gtk_widget_set_hexpand(names, TRUE);
  gtk_box_append(GTK_BOX(label), names);

  GtkWidget* status = settingsMcpLabel(settingsText(row.statusText, contents.language), "settings-mcp-detail");
  gtk_widget_set_name(status, "settingsMcpStatusText");
  gtk_box_append(GTK_BOX(label), status);

  if (row.showsSignIn) {
    GtkWidget* signIn = SettingsActionButtonStyle::button(settingsText(kSettingsExtensionsMcpAuthenticate, contents.language),
                                                          SettingsActionButtonStyle::Role::standard);
    gtk_widget_set_name(signIn, "settingsMcpSignIn");
    gtk_widget_set_valign(signIn, GTK_ALIGN_CENTER);
    gtk_widget_set_sensitive(signIn, row.signInEnabled);
    onSettingsButtonClicked(signIn, [server = contents.server, authenticate = actions.authenticate] {
      logRowInteraction(CorvaneTalvoTelemetryInteraction::mcpAuthenticateClicked);
      authenticate(server);
    });
    gtk_box_append(GTK_BOX(label), signIn);
  }
  return label;
}

GtkWidget* rowListBlock(const SettingsText& title, const std::string& entries, WayfernLanguage language) {
  GtkWidget* block = gtk_box_new(GTK_ORIENTATION_VERTICAL, 3);
  gtk_box_append(GTK_BOX(block), settingsMcpLabel(settingsText(title, language), "settings-mcp-caption"));
  gtk_box_append(GTK_BOX(block), settingsMcpSelectableLabel(entries, "settings-mcp-caption-text"));
  return block;
}

GtkWidget* rowInformation(const SettingsMcpServerRowPresentation& row, WayfernLanguage language,
                          const SettingsAgentMcpServerRow::Actions& actions) {
  GtkWidget* information = gtk_box_new(GTK_ORIENTATION_VERTICAL, 3);
  if (row.description) gtk_box_append(GTK_BOX(information), settingsMcpLabel(*row.description, "settings-mcp-body", true));
  gtk_box_append(GTK_BOX(information),
                 settingsMcpLabel(settingsFormattedText(kSettingsExtensionsMcpVersion, language, {row.version}),
                                  "settings-mcp-caption"));
  if (row.websiteURL) {
    // A link-styled button rather than GtkLinkButton, which would open the address itself, unlogged.
    GtkWidget* website = gtk_button_new_with_label(settingsText(kSettingsExtensionsMcpWebsite, language).c_str());
    gtk_widget_add_css_class(website, "link");
    gtk_widget_add_css_class(website, "flat");
    gtk_widget_add_css_class(website, "settings-mcp-website");
    gtk_widget_set_halign(website, GTK_ALIGN_START);
    gtk_widget_set_name(website, "settingsMcpWebsite");
    onSettingsButtonClicked(website, [url = *row.websiteURL, open = actions.openWebsite] {
      logRowInteraction(CorvaneTalvoTelemetryInteraction::mcpWebsiteClicked);
      open(url);
    });
    gtk_box_append(GTK_BOX(information), website);
  }
  return information;
}

GtkWidget* rowResources(const AgentMcpServer& server, WayfernLanguage language,
                        const SettingsAgentMcpServerRow::Actions& actions) {
  GtkWidget* resources = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_box_append(GTK_BOX(resources),
                 settingsMcpLabel(settingsText(kSettingsExtensionsMcpResources, language), "settings-mcp-caption"));
  for (const AgentMcpResource& resource : server.resources) {
    GtkWidget* button = settingsMcpIconButton(settingsIconName("doc.text.magnifyingglass"), settingsMcpResourceTitle(resource),
                                              SettingsActionButtonStyle::Role::standard);
    gtk_widget_set_halign(button, GTK_ALIGN_START);
    onSettingsButtonClicked(button, [server, resource, open = actions.openResource] {
      logRowInteraction(CorvaneTalvoTelemetryInteraction::mcpResourceOpenClicked);
      open(server, resource);
    });
    gtk_box_append(GTK_BOX(resources), button);
  }
  return resources;
}

GtkWidget* rowContent(const SettingsAgentMcpServerRow::Contents& contents, const SettingsMcpServerRowPresentation& row,
                      const SettingsAgentMcpServerRow::Actions& actions) {
  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_margin_start(content, 20);
  gtk_widget_set_margin_top(content, 8);
  if (contents.configurationContent) {
    gtk_box_append(GTK_BOX(content), contents.configurationContent);
    gtk_box_append(GTK_BOX(content), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL));
  }
  if (row.hasInformation) gtk_box_append(GTK_BOX(content), rowInformation(row, contents.language, actions));
  if (row.toolList) {
    gtk_box_append(GTK_BOX(content), rowListBlock(kSettingsExtensionsMcpToolList, *row.toolList, contents.language));
  }
  if (!contents.server.resources.empty()) {
    gtk_box_append(GTK_BOX(content), rowResources(contents.server, contents.language, actions));
  }
  if (row.templateList) {
    gtk_box_append(GTK_BOX(content),
                   rowListBlock(kSettingsExtensionsMcpResourceTemplates, *row.templateList, contents.language));
  }
  return content;
}

}  // namespace

GtkWidget* SettingsAgentMcpServerRow::make(Contents contents, Actions actions) {
  const auto row = SettingsMcpServerRowPresentation::make(contents.server, contents.isEnabled, contents.sources);
  GtkWidget* expander = gtk_expander_new(nullptr);
  gtk_widget_add_css_class(expander, "settings-mcp-row");
  gtk_widget_set_name(expander, contents.server.name.c_str());
  gtk_widget_set_margin_top(expander, 4);
  gtk_widget_set_margin_bottom(expander, 4);
  gtk_expander_set_label_widget(GTK_EXPANDER(expander), rowLabel(contents, row, actions));
  gtk_expander_set_child(GTK_EXPANDER(expander), rowContent(contents, row, actions));
  gtk_expander_set_expanded(GTK_EXPANDER(expander), contents.expanded);
  if (actions.expandedChanged) settingsMcpOnExpandedChanged(expander, std::move(actions.expandedChanged));
  return expander;
}

}  // namespace wayfern
