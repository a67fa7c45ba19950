#include "app/settings_window/mcp_configuration/view/settings_mcp_view_widgets.hpp"

#include <gtk/gtk.h>

namespace wayfern {

GtkWidget* settingsMcpLabel(const std::string& text, const char* styleClass, bool wraps) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_widget_set_halign(label, GTK_ALIGN_START);
  if (wraps) {
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  } else {
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
  }
  gtk_widget_add_css_class(label, styleClass);
  return label;
}

GtkWidget* settingsMcpSelectableLabel(const std::string& text, const char* styleClass) {
  GtkWidget* label = settingsMcpLabel(text, styleClass, true);
  gtk_label_set_selectable(GTK_LABEL(label), TRUE);
  return label;
}

GtkWidget* settingsMcpIconButton(const char* iconName, const std::string& title, SettingsActionButtonStyle::Role role) {
  GtkWidget* button = gtk_button_new();
  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  GtkWidget* icon = gtk_image_new_from_icon_name(iconName);
  GtkWidget* label = gtk_label_new(title.c_str());
  gtk_box_append(GTK_BOX(content), icon);
  gtk_box_append(GTK_BOX(content), label);
  gtk_button_set_child(GTK_BUTTON(button), content);
  // Read by its title, which GTK takes from no box: the icon only repeats it.
  gtk_accessible_update_state(GTK_ACCESSIBLE(icon), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  gtk_accessible_update_relation(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_RELATION_LABELLED_BY, label, nullptr, -1);
  return SettingsActionButtonStyle::apply(button, role);
}

void settingsMcpOnExpandedChanged(GtkWidget* expander, std::function<void(bool expanded)> changed) {
  using Changed = std::function<void(bool)>;
  g_signal_connect_data(
      expander, "notify::expanded", G_CALLBACK(+[](GObject* object, GParamSpec*, gpointer data) {
        (*static_cast<Changed*>(data))(gtk_expander_get_expanded(GTK_EXPANDER(object)));
      }),
      new Changed(std::move(changed)), [](gpointer data, GClosure*) { delete static_cast<Changed*>(data); },
      GConnectFlags(0));
}

}  // namespace wayfern
