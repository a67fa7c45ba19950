#include "app/settings_window/instructions/settings_personalization_widgets.hpp"

#include <gtk/gtk.h>

#include "app/settings_window/controls/settings_button_click.hpp"
#include "app/settings_window/style/settings_string_table.hpp"

namespace wayfern {

GtkWidget* settingsWrappingLabel(const std::string& text, const char* cssClass) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  gtk_widget_add_css_class(label, cssClass);
  return label;
}

GtkWidget* settingsLearnMoreLink(WayfernLanguage language, std::function<void()> open) {
  GtkWidget* link = gtk_button_new_with_label(settingsText(kSettingsPersonalizationLearnMore, language).c_str());
  gtk_widget_add_css_class(link, "settings-link");
  gtk_widget_set_halign(link, GTK_ALIGN_START);
  gtk_widget_set_cursor_from_name(link, "pointer");
  onSettingsButtonClicked(link, std::move(open));
  return link;
}

void settingsDetachFromParent(GtkWidget* widget) {
  GtkWidget* parent = gtk_widget_get_parent(widget);
  // A window keeps its child apart from the widget tree, so it is told itself.
  if (!parent) return;
  if (GTK_IS_WINDOW(parent)) {
    gtk_window_set_child(GTK_WINDOW(parent), nullptr);
  } else if (GTK_IS_BOX(parent)) {
    gtk_box_remove(GTK_BOX(parent), widget);
  } else {
    gtk_widget_unparent(widget);
  }
}

}  // namespace wayfern
