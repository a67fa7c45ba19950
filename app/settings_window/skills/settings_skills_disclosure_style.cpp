#include "app/settings_window/skills/settings_skills_disclosure_style.hpp"

#include <gtk/gtk.h>

#include "app/settings_window/style/settings_icons.hpp"

namespace wayfern {

namespace {

// The group box: the header button first, the content second.
GtkWidget* disclosureContent(GtkWidget* group) { return gtk_widget_get_next_sibling(gtk_widget_get_first_child(group)); }

void showDisclosureExpansion(GtkWidget* group, bool expanded) {
  gtk_widget_set_visible(disclosureContent(group), expanded);
  gtk_image_set_from_icon_name(GTK_IMAGE(SettingsSkillsDisclosureStyle::chevron(group)),
                               SettingsSkillsDisclosureStyle::chevronIcon(expanded));
  gtk_accessible_update_state(GTK_ACCESSIBLE(SettingsSkillsDisclosureStyle::toggle(group)), GTK_ACCESSIBLE_STATE_EXPANDED,
                              expanded ? TRUE : FALSE, -1);
}

}  // namespace

const char* SettingsSkillsDisclosureStyle::chevronIcon(bool expanded) {
  return settingsIconName(expanded ? "chevron.down" : "chevron.right");
}

GtkWidget* SettingsSkillsDisclosureStyle::make(GtkWidget* label, GtkWidget* content) {
  GtkWidget* group = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_halign(group, GTK_ALIGN_FILL);
  gtk_widget_set_hexpand(group, TRUE);

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, headerSpacing);
  GtkWidget* chevron = gtk_image_new();
  gtk_widget_add_css_class(chevron, "settings-skills-chevron");
  gtk_accessible_update_state(GTK_ACCESSIBLE(chevron), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  gtk_box_append(GTK_BOX(row), chevron);
  gtk_widget_set_halign(label, GTK_ALIGN_START);
  gtk_box_append(GTK_BOX(row), label);
  GtkWidget* space = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_hexpand(space, TRUE);
  gtk_box_append(GTK_BOX(row), space);

  // The button spans the header, so the empty space beside the title answers clicks too.
  GtkWidget* toggle = gtk_button_new();
  gtk_widget_set_name(toggle, toggleName);
  gtk_widget_add_css_class(toggle, "settings-skills-disclosure");
  gtk_widget_set_hexpand(toggle, TRUE);
  gtk_widget_set_halign(toggle, GTK_ALIGN_FILL);
  gtk_widget_set_size_request(toggle, -1, minimumHeaderHeight);
  gtk_widget_set_valign(row, GTK_ALIGN_CENTER);
  gtk_button_set_child(GTK_BUTTON(toggle), row);
  // GTK reads a button whose child is a box by its class name: this one is read by its title.
  gtk_accessible_update_relation(GTK_ACCESSIBLE(toggle), GTK_ACCESSIBLE_RELATION_LABELLED_BY, label, nullptr, -1);
  g_signal_connect(toggle, "clicked", G_CALLBACK(+[](GtkButton* button, gpointer) {
                     GtkWidget* owner = gtk_widget_get_parent(GTK_WIDGET(button));
                     showDisclosureExpansion(owner, !isExpanded(owner));
                   }),
                   nullptr);
  gtk_box_append(GTK_BOX(group), toggle);
  gtk_box_append(GTK_BOX(group), content);
  showDisclosureExpansion(group, false);
  return group;
}

GtkWidget* SettingsSkillsDisclosureStyle::toggle(GtkWidget* group) { return gtk_widget_get_first_child(group); }

GtkWidget* SettingsSkillsDisclosureStyle::chevron(GtkWidget* group) {
  return gtk_widget_get_first_child(gtk_button_get_child(GTK_BUTTON(toggle(group))));
}

bool SettingsSkillsDisclosureStyle::isExpanded(GtkWidget* group) { return gtk_widget_get_visible(disclosureContent(group)); }

}  // namespace wayfern
