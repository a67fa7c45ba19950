#include "app/settings_window/general/settings_share_app_view.hpp"

#include <gtk/gtk.h>

#include "app/settings_window/controls/settings_action_button_style.hpp"
#include "app/settings_window/controls/settings_button_click.hpp"
#include "app/settings_window/general/settings_general_icons.hpp"
#include "app/settings_window/style/settings_general_texts.hpp"
#include "app/settings_window/style/settings_string_table.hpp"

namespace wayfern {

namespace {

// A button in the settings action style whose label is an icon beside a title.
GtkWidget* shareLabelledButton(GtkWidget* icon, GtkWidget* title) {
  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_image_set_pixel_size(GTK_IMAGE(icon), 13);
  gtk_box_append(GTK_BOX(content), icon);
  gtk_box_append(GTK_BOX(content), title);
  GtkWidget* button = gtk_button_new();
  gtk_button_set_child(GTK_BUTTON(button), content);
  // Read by its title, which may change; the icon only shows it.
  gtk_accessible_update_state(GTK_ACCESSIBLE(icon), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  gtk_accessible_update_relation(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_RELATION_LABELLED_BY, title, nullptr, -1);
  return SettingsActionButtonStyle::apply(button, SettingsActionButtonStyle::Role::standard);
}

}  // namespace

std::string settingsShareText(WayfernLanguage language) {
  return settingsText(kSettingsShareAppMessage, language) + "\n" + std::string(kSettingsProductPageURL);
}

SettingsShareAppView::SettingsShareAppView(WayfernLanguage language, Actions actions)
    : language_(language), actions_(std::move(actions)) {
  root_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  gtk_widget_set_hexpand(root_, TRUE);

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 16);
  GtkWidget* title = gtk_label_new(settingsText(kSettingsShareAppTitle, language).c_str());
  gtk_widget_add_css_class(title, "settings-share-title");
  gtk_label_set_xalign(GTK_LABEL(title), 0);
  gtk_widget_set_hexpand(title, TRUE);
  gtk_widget_set_margin_end(title, 16);  // the spacer's least width
  gtk_box_append(GTK_BOX(row), title);

  copyIcon_ = gtk_image_new();
  copyTitle_ = gtk_label_new(nullptr);
  copyButton_ = shareLabelledButton(copyIcon_, copyTitle_);
  onSettingsButtonClicked(copyButton_, [this] { copy(); });
  gtk_box_append(GTK_BOX(row), copyButton_);

  shareButton_ = shareLabelledButton(gtk_image_new_from_icon_name(settingsGeneralIconName("square.and.arrow.up")),
                                     gtk_label_new(settingsText(kSettingsShareAppShare, language).c_str()));
  if (actions_.share) {
    onSettingsButtonClicked(shareButton_, [this] { actions_.share(settingsShareText(language_)); });
  } else {
    gtk_widget_set_sensitive(shareButton_, FALSE);
    gtk_widget_set_tooltip_text(shareButton_, settingsText(kSettingsShareAppUnavailable, language).c_str());
  }
  gtk_box_append(GTK_BOX(row), shareButton_);
  gtk_box_append(GTK_BOX(root_), row);

  failureLine_ = gtk_label_new(settingsText(kSettingsShareAppCopyFailed, language).c_str());
  gtk_widget_add_css_class(failureLine_, "settings-caption");
  gtk_widget_add_css_class(failureLine_, "failure");
  gtk_label_set_xalign(GTK_LABEL(failureLine_), 0);
  gtk_label_set_wrap(GTK_LABEL(failureLine_), TRUE);
  gtk_box_append(GTK_BOX(root_), failureLine_);
  showCopyState();
}

void SettingsShareAppView::copy() {
  const bool written = actions_.clipboardWriter->writeText(settingsShareText(language_)).has_value();
  copied_ = written;
  copyFailed_ = !written;
  showCopyState();
}

void SettingsShareAppView::showCopyState() {
  gtk_image_set_from_icon_name(GTK_IMAGE(copyIcon_), copied_ ? settingsGeneralIconName("checkmark") : settingsGeneralIconName("doc.on.doc"));
  gtk_label_set_text(GTK_LABEL(copyTitle_),
                     settingsText(copied_ ? kSettingsValueCopied : kSettingsShareAppCopy, language_).c_str());
  gtk_widget_set_visible(failureLine_, copyFailed_);
}

}  // namespace wayfern
