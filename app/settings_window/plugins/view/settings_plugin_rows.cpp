#include "app/settings_window/plugins/view/settings_plugin_rows.hpp"

#include <gtk/gtk.h>

#include "app/settings_window/controls/settings_action_button_style.hpp"
#include "app/settings_window/controls/settings_button_click.hpp"
#include "app/settings_window/mcp_configuration/view/settings_mcp_view_widgets.hpp"
#include "app/settings_window/style/settings_string_table.hpp"

namespace wayfern {
namespace {

using Role = SettingsActionButtonStyle::Role;

// Install, or the installed label; the button's label is a spinner while the plugin's change runs.
GtkWidget* installControl(const SettingsPluginRowPresentation& row, std::function<void()> install,
                          WayfernLanguage language) {
  if (row.installControl == SettingsPluginRowPresentation::InstallControl::installedLabel) {
    GtkWidget* label = gtk_label_new(settingsText(kSettingsExtensionsPluginsInstalled, language).c_str());
    gtk_widget_add_css_class(label, "settings-plugin-installed");
    gtk_widget_set_valign(label, GTK_ALIGN_CENTER);
    return label;
  }
  GtkWidget* content = nullptr;
  if (row.installShowsProgress) {
    content = gtk_spinner_new();
    gtk_spinner_start(GTK_SPINNER(content));
    gtk_accessible_update_property(GTK_ACCESSIBLE(content), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   settingsText(kSettingsExtensionsLoading, language).c_str(), -1);
  } else {
    content = gtk_label_new(settingsText(kSettingsExtensionsPluginsInstall, language).c_str());
  }
  gtk_widget_set_size_request(content, 44, 16);
  gtk_widget_set_halign(content, GTK_ALIGN_CENTER);
  GtkWidget* button = gtk_button_new();
  gtk_button_set_child(GTK_BUTTON(button), content);
  SettingsActionButtonStyle::apply(button, Role::standard);
  gtk_widget_set_name(button, "settingsPluginInstall");
  gtk_widget_set_sensitive(button, row.canInstall);
  onSettingsButtonClicked(button, std::move(install));
  return button;
}

}  // namespace

GtkWidget* settingsPluginSymbolTile(int size) {
  GtkWidget* image = gtk_image_new_from_icon_name("application-x-addon-symbolic");
  gtk_image_set_pixel_size(GTK_IMAGE(image), size * 2 / 3);
  gtk_widget_set_size_request(image, size, size);
  gtk_widget_set_valign(image, GTK_ALIGN_START);
  return image;
}

GtkWidget* makeSettingsPluginRow(const SettingsPluginRowPresentation& row, GtkWidget* icon,
                                 SettingsPluginRowActions actions, WayfernLanguage language) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_widget_set_margin_top(box, 4);
  gtk_widget_set_margin_bottom(box, 4);
  gtk_widget_set_name(box, "settingsPluginRow");
  gtk_widget_set_valign(icon, GTK_ALIGN_START);
  gtk_box_append(GTK_BOX(box), icon);

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 3);
  gtk_widget_set_hexpand(column, TRUE);
  // A long list hides and shows its rows as a search narrows it, at a cost for every widget they hold:
  // the title has a line of its own only to carry the badge.
  GtkWidget* title = settingsMcpLabel(row.title, "settings-plugin-name");
  if (row.featured) {
    GtkWidget* titleLine = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_box_append(GTK_BOX(titleLine), title);
    GtkWidget* badge =
        settingsMcpLabel(settingsText(kSettingsExtensionsPluginsFeatured, language), "settings-plugin-badge");
    gtk_widget_set_valign(badge, GTK_ALIGN_CENTER);
    gtk_box_append(GTK_BOX(titleLine), badge);
    title = titleLine;
  }
  gtk_box_append(GTK_BOX(column), title);
  if (row.shortDescription) {
    GtkWidget* description = settingsMcpLabel(*row.shortDescription, "settings-plugin-description", true);
    gtk_label_set_lines(GTK_LABEL(description), 2);
    gtk_label_set_ellipsize(GTK_LABEL(description), PANGO_ELLIPSIZE_END);
    gtk_box_append(GTK_BOX(column), description);
  }
  gtk_box_append(GTK_BOX(column), settingsMcpLabel(row.metadataLine, "settings-plugin-meta"));
  if (row.notice != SettingsPluginRowPresentation::Notice::none) {
    GtkWidget* notice = settingsMcpLabel(row.noticeText, "settings-plugin-notice", true);
    if (row.notice == SettingsPluginRowPresentation::Notice::blockReason) gtk_widget_add_css_class(notice, "blocked");
    gtk_widget_set_name(notice, "settingsPluginNotice");
    gtk_box_append(GTK_BOX(column), notice);
  }
  gtk_box_append(GTK_BOX(box), column);

  // Kept at their natural width, centred on the row: the text column gives way, never the buttons.
  GtkWidget* install = installControl(row, std::move(actions.install), language);
  GtkWidget* details =
      SettingsActionButtonStyle::button(settingsText(kSettingsExtensionsPluginsDetails, language), Role::standard);
  gtk_widget_set_name(details, "settingsPluginDetails");
  gtk_widget_set_sensitive(details, row.detailsEnabled);
  onSettingsButtonClicked(details, std::move(actions.showDetails));
  for (GtkWidget* control : {install, details}) {
    gtk_widget_set_valign(control, GTK_ALIGN_CENTER);
    gtk_box_append(GTK_BOX(box), control);
  }
  return box;
}

GtkWidget* makeSettingsMarketplaceRow(const SettingsMarketplaceRowPresentation& row, std::function<void()> remove,
                                      WayfernLanguage language) {
  using Trailing = SettingsMarketplaceRowPresentation::Trailing;
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_set_name(box, "settingsMarketplaceRow");
  gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 3);
  gtk_box_append(GTK_BOX(column), settingsMcpLabel(row.title, "settings-plugin-name"));
  gtk_box_append(GTK_BOX(column), settingsMcpLabel(row.countLine, "settings-plugin-count"));
  // The text takes the width the trailing controls leave.
  gtk_widget_set_hexpand(column, TRUE);
  gtk_box_append(GTK_BOX(box), column);
  if (row.busy) {
    GtkWidget* spinner = gtk_spinner_new();
    gtk_spinner_start(GTK_SPINNER(spinner));
    gtk_widget_set_name(spinner, "settingsMarketplaceProgress");
    gtk_box_append(GTK_BOX(box), spinner);
  }
  switch (row.trailing) {
    case Trailing::remoteCatalogLabel:
      gtk_box_append(GTK_BOX(box), settingsMcpLabel(settingsText(kSettingsExtensionsPluginsRemoteCatalog, language),
                                                    "settings-plugin-count"));
      break;
    case Trailing::removeButton: {
      GtkWidget* button = SettingsActionButtonStyle::button(
          settingsText(kSettingsExtensionsMarketplaceRemove, language), Role::destructive);
      gtk_widget_set_name(button, "settingsMarketplaceRemove");
      onSettingsButtonClicked(button, std::move(remove));
      gtk_box_append(GTK_BOX(box), button);
      break;
    }
    case Trailing::nothing:
      break;
  }
  gtk_widget_set_sensitive(box, !row.busy);
  return box;
}

}  // namespace wayfern
