#include "app/shell/application/window_title_button_names.hpp"

#include <gtk/gtk.h>

#include "app/shell/application/shell_text.hpp"

namespace wayfern {
namespace {

// The language the window's title buttons are named in, kept on the window.
constexpr const char* kLanguageKey = "ct-title-button-language";
// On each set of title buttons: the list of its children that tells when GTK makes them again.
constexpr const char* kObservedKey = "ct-title-buttons-observed";

WayfernLanguage languageOf(GtkWindow* window) {
  return static_cast<WayfernLanguage>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(window), kLanguageKey)) - 1);
}

// GTK marks each button with the class of what it does.
const char* nameKeyOf(GtkWidget* button, GtkWindow* window) {
  if (gtk_widget_has_css_class(button, "close")) return "window.close";
  if (gtk_widget_has_css_class(button, "minimize")) return "window.minimize";
  if (gtk_widget_has_css_class(button, "maximize")) {
    return gtk_window_is_maximized(window) ? "window.restore" : "window.maximize";
  }
  return nullptr;
}

void nameButtons(GtkWidget* controls) {
  auto* window = GTK_WINDOW(gtk_widget_get_root(controls));
  if (window == nullptr || !GTK_IS_WINDOW(window)) return;
  for (GtkWidget* child = gtk_widget_get_first_child(controls); child; child = gtk_widget_get_next_sibling(child)) {
    if (const char* key = GTK_IS_BUTTON(child) ? nameKeyOf(child, window) : nullptr) {
      gtk_accessible_update_property(GTK_ACCESSIBLE(child), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                     shellText(key, languageOf(window)).c_str(), -1);
    }
  }
}

// Names the buttons now and each time GTK replaces them.
void follow(GtkWidget* controls) {
  if (g_object_get_data(G_OBJECT(controls), kObservedKey) == nullptr) {
    GListModel* children = gtk_widget_observe_children(controls);
    g_signal_connect_object(children, "items-changed", G_CALLBACK(+[](GListModel*, guint, guint, guint, gpointer owner) {
                              nameButtons(GTK_WIDGET(owner));
                            }),
                            controls, GConnectFlags{});
    g_object_set_data_full(G_OBJECT(controls), kObservedKey, children, g_object_unref);
  }
  nameButtons(controls);
}

void followEvery(GtkWidget* widget) {
  if (GTK_IS_WINDOW_CONTROLS(widget)) follow(widget);
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    followEvery(child);
  }
}

}  // namespace

void nameWindowTitleButtons(GtkWindow* window, WayfernLanguage language) {
  if (g_object_get_data(G_OBJECT(window), kLanguageKey) == nullptr) {
    // Maximize becomes Restore, whether or not GTK makes the button again.
    g_signal_connect(window, "notify::maximized", G_CALLBACK(+[](GtkWidget* changed, GParamSpec*, gpointer) {
                       followEvery(changed);
                     }),
                     nullptr);
  }
  // Stored one above the language's value, so that English is told from no language set yet.
  g_object_set_data(G_OBJECT(window), kLanguageKey, GINT_TO_POINTER(static_cast<int>(language) + 1));
  followEvery(GTK_WIDGET(window));
}

}  // namespace wayfern
