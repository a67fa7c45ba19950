#include "app/settings_window/controls/settings_card.hpp"

#include <gtk/gtk.h>

namespace wayfern {

GtkWidget* SettingsCard::make(Style style, GtkWidget* content) {
  GtkWidget* card = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_add_css_class(card, "settings-card");
  gtk_widget_add_css_class(card, style == Style::compact ? "compact" : "spacious");
  gtk_widget_set_hexpand(card, TRUE);
  gtk_widget_set_valign(card, GTK_ALIGN_START);
  // Content that asks for the width (a row with a trailing control) gets it; other content keeps its own.
  if (!gtk_widget_get_hexpand(content)) gtk_widget_set_halign(content, GTK_ALIGN_START);
  gtk_box_append(GTK_BOX(card), content);
  return card;
}

}  // namespace wayfern
