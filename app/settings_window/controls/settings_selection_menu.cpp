#include "app/settings_window/controls/settings_selection_menu.hpp"

#include <gtk/gtk.h>

#include "app/settings_window/controls/settings_button_click.hpp"
#include "app/settings_window/style/settings_icons.hpp"

namespace wayfern {

namespace {

GtkWidget* selectionChevron(const char* imageName) {
  GtkWidget* chevron = gtk_image_new_from_icon_name(settingsIconName(imageName));
  gtk_image_set_pixel_size(GTK_IMAGE(chevron), 8);
  gtk_widget_add_css_class(chevron, "settings-chevron");
  gtk_accessible_update_state(GTK_ACCESSIBLE(chevron), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  return chevron;
}

GtkWidget* selectionFace(const std::string& title) {
  GtkWidget* face = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 20);
  gtk_widget_set_valign(face, GTK_ALIGN_CENTER);
  GtkWidget* label = gtk_label_new(title.c_str());
  gtk_label_set_single_line_mode(GTK_LABEL(label), TRUE);
  gtk_widget_add_css_class(label, "settings-selection-title");
  GtkWidget* chevrons = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_valign(chevrons, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(chevrons), selectionChevron("SettingsChevronUpIcon"));
  gtk_box_append(GTK_BOX(chevrons), selectionChevron("SettingsChevronDownIcon"));
  gtk_box_append(GTK_BOX(face), label);
  gtk_box_append(GTK_BOX(face), chevrons);
  return face;
}

}  // namespace

SettingsSelectionMenuView::SettingsSelectionMenuView(Contents contents, std::function<void(std::size_t)> onSelectOption)
    : onSelectOption_(std::move(onSelectOption)), button_(gtk_menu_button_new()) {
  gtk_widget_add_css_class(button_, "settings-selection");
  gtk_menu_button_set_child(GTK_MENU_BUTTON(button_), selectionFace(contents.selectionTitle));
  gtk_widget_set_halign(button_, GTK_ALIGN_START);
  gtk_widget_set_valign(button_, GTK_ALIGN_CENTER);
  gtk_widget_set_sensitive(button_, !contents.isDisabled);
  gtk_accessible_update_property(GTK_ACCESSIBLE(button_), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 contents.accessibilityTitle.c_str(), -1);

  GtkWidget* popover = gtk_popover_new();
  gtk_popover_set_has_arrow(GTK_POPOVER(popover), FALSE);
  GtkWidget* list = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  for (std::size_t option = 0; option < contents.optionTitles.size(); ++option) {
    const bool checked = contents.selectedOption == option;
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    if (checked) {
      GtkWidget* checkmark = gtk_image_new_from_icon_name(settingsIconName("checkmark"));
      gtk_accessible_update_state(GTK_ACCESSIBLE(checkmark), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
      gtk_box_append(GTK_BOX(row), checkmark);
    }
    GtkWidget* title = gtk_label_new(contents.optionTitles[option].c_str());
    gtk_label_set_xalign(GTK_LABEL(title), 0);
    gtk_box_append(GTK_BOX(row), title);
    GtkWidget* item = gtk_button_new();
    gtk_button_set_child(GTK_BUTTON(item), row);
    gtk_accessible_update_relation(GTK_ACCESSIBLE(item), GTK_ACCESSIBLE_RELATION_LABELLED_BY, title, nullptr, -1);
    gtk_button_set_has_frame(GTK_BUTTON(item), FALSE);
    onSettingsButtonClicked(item, [this, option, popover] {
      gtk_popover_popdown(GTK_POPOVER(popover));
      onSelectOption_(option);
    });
    gtk_box_append(GTK_BOX(list), item);
    items_.push_back(item);
    checked_.push_back(checked);
  }
  gtk_popover_set_child(GTK_POPOVER(popover), list);
  gtk_menu_button_set_popover(GTK_MENU_BUTTON(button_), popover);
}

bool SettingsSelectionMenuView::itemShowsCheckmark(std::size_t option) const {
  return option < checked_.size() && checked_[option];
}

}  // namespace wayfern
