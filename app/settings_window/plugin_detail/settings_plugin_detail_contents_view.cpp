#include "app/settings_window/plugin_detail/settings_plugin_detail_contents_view.hpp"

#include <gtk/gtk.h>

#include <memory>

#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "app/settings_window/controls/settings_button_click.hpp"
#include "app/settings_window/plugin_detail/settings_plugin_detail_style_sheet.hpp"
#include "app/settings_window/style/settings_string_table.hpp"

namespace wayfern {

namespace {

GtkWidget* contentLabel(const std::string& text, std::initializer_list<const char*> cssClasses,
                        bool selectable = false) {
  GtkWidget* label = gtk_label_new(nullptr);
  gtk_label_set_text(GTK_LABEL(label), text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_selectable(GTK_LABEL(label), selectable ? TRUE : FALSE);
  gtk_widget_set_halign(label, GTK_ALIGN_START);
  for (const char* cssClass : cssClasses) gtk_widget_add_css_class(label, cssClass);
  return label;
}

GtkWidget* nameList(const SettingsPluginNameList& list, WayfernLanguage language) {
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 3);
  gtk_box_append(GTK_BOX(column),
                 contentLabel(settingsText(list.title, language), {"settings-plugin-detail-list-title"}));
  gtk_box_append(GTK_BOX(column), contentLabel(list.names, {"settings-plugin-detail-caption", "dim-label"}, true));
  return column;
}

GtkWidget* linkButton(const std::string& url, std::shared_ptr<const TelemetryTextParameters> attributes,
                      std::shared_ptr<const SettingsPluginDetailContentsView::OpenURL> openURL) {
  GtkWidget* title = gtk_label_new(nullptr);
  gtk_label_set_text(GTK_LABEL(title), url.c_str());
  gtk_label_set_single_line_mode(GTK_LABEL(title), TRUE);
  gtk_label_set_ellipsize(GTK_LABEL(title), PANGO_ELLIPSIZE_END);
  gtk_label_set_xalign(GTK_LABEL(title), 0);
  GtkWidget* button = gtk_button_new();
  gtk_button_set_child(GTK_BUTTON(button), title);
  gtk_widget_set_name(button, "settingsPluginDetailLink");
  for (const char* cssClass : {"flat", "link", "settings-plugin-detail-link"})
    gtk_widget_add_css_class(button, cssClass);
  gtk_widget_set_halign(button, GTK_ALIGN_START);
  gtk_widget_set_tooltip_text(button, url.c_str());
  onSettingsButtonClicked(button, [url, attributes, openURL] {
    logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::pluginWebsiteClicked, Surface::settings, *attributes);
    if (*openURL) (*openURL)(url);
  });
  return button;
}

}  // namespace

GtkWidget* SettingsPluginDetailContentsView::make(const SettingsPluginDetailContentsPresentation& contents,
                                                  WayfernLanguage language, TelemetryTextParameters attributes,
                                                  OpenURL openURL) {
  SettingsPluginDetailStyleSheet::apply();
  const auto sharedAttributes = std::make_shared<const TelemetryTextParameters>(std::move(attributes));
  const auto sharedOpen = std::make_shared<const OpenURL>(std::move(openURL));
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 14);
  gtk_widget_set_hexpand(column, TRUE);
  if (contents.description) {
    gtk_box_append(GTK_BOX(column), contentLabel(*contents.description, {"settings-plugin-detail-description"}));
  }

  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_column_spacing(GTK_GRID(grid), 16);
  gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
  gtk_widget_set_halign(grid, GTK_ALIGN_START);
  int line = 0;
  for (const auto& row : contents.rows) {
    GtkWidget* label = contentLabel(settingsText(row.label, language), {"dim-label"});
    gtk_label_set_wrap(GTK_LABEL(label), FALSE);
    gtk_widget_set_valign(label, GTK_ALIGN_BASELINE);
    GtkWidget* value =
        row.isLink ? linkButton(row.value, sharedAttributes, sharedOpen) : contentLabel(row.value, {}, true);
    gtk_widget_set_hexpand(value, TRUE);
    gtk_widget_set_valign(value, GTK_ALIGN_BASELINE);
    gtk_grid_attach(GTK_GRID(grid), label, 0, line, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), value, 1, line, 1, 1);
    ++line;
  }
  gtk_box_append(GTK_BOX(column), grid);

  GtkWidget* includes = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  gtk_box_append(GTK_BOX(includes), contentLabel(settingsText(kSettingsExtensionsPluginsIncludes, language),
                                                 {"settings-plugin-detail-heading"}));
  for (const auto& list : contents.includes) gtk_box_append(GTK_BOX(includes), nameList(list, language));
  gtk_box_append(GTK_BOX(column), includes);
  if (contents.capabilities) gtk_box_append(GTK_BOX(column), nameList(*contents.capabilities, language));
  gtk_box_append(GTK_BOX(column), contentLabel(settingsText(kSettingsExtensionsPluginsPermissionNotice, language),
                                               {"settings-plugin-detail-permission"}));
  return column;
}

}  // namespace wayfern
