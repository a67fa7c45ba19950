#include "app/home/widgets/home_widget_actions.hpp"

#include <gtk/gtk.h>

namespace wayfern {

namespace {

void runHomeAction(GtkButton*, gpointer data) { (*static_cast<std::function<void()>*>(data))(); }

void deleteHomeAction(gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); }

gboolean activateHomeShortcutTarget(GtkWidget*, GVariant*, gpointer data) {
  GtkWidget* target = GTK_WIDGET(data);
  if (!gtk_widget_is_sensitive(target)) return FALSE;
  gtk_widget_activate(target);
  return TRUE;
}

// Only a press on the backdrop itself is taken: a claimed press would be denied to the panel's buttons.
void claimHomeClick(GtkGestureClick* gesture, int, double x, double y, gpointer) {
  GtkWidget* backdrop = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture));
  if (gtk_widget_pick(backdrop, x, y, GTK_PICK_DEFAULT) == backdrop) {
    gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
  }
}

gboolean focusHomeDefaultButton(gpointer data) {
  if (auto* button = static_cast<GtkWidget*>(g_weak_ref_get(static_cast<GWeakRef*>(data)))) {
    if (gtk_widget_get_mapped(button)) gtk_widget_grab_focus(button);
    g_object_unref(button);
  }
  return G_SOURCE_REMOVE;
}

void releaseHomeFocusTarget(gpointer data) {
  g_weak_ref_clear(static_cast<GWeakRef*>(data));
  g_free(data);
}

void addHomeShortcut(GtkEventController* controller, guint key, GtkWidget* target) {
  gtk_shortcut_controller_add_shortcut(
      GTK_SHORTCUT_CONTROLLER(controller),
      gtk_shortcut_new(gtk_keyval_trigger_new(key, GdkModifierType(0)),
                       gtk_callback_action_new(&activateHomeShortcutTarget, target, nullptr)));
}

// Once the tree the gate replaced is gone, so that no focus move of that teardown comes after it.
void focusHomeDefaultButtonSoon(GtkWidget* defaultButton) {
  auto* reference = g_new0(GWeakRef, 1);
  g_weak_ref_init(reference, defaultButton);
  g_idle_add_full(G_PRIORITY_HIGH_IDLE, &focusHomeDefaultButton, reference, &releaseHomeFocusTarget);
}

}  // namespace

void onHomeButtonClicked(GtkWidget* button, std::function<void()> action) {
  g_signal_connect_data(button, "clicked", G_CALLBACK(runHomeAction), new std::function<void()>(std::move(action)),
                        &deleteHomeAction, GConnectFlags(0));
}

void addHomeGateShortcuts(GtkWidget* scope, GtkWidget* cancelButton, GtkWidget* defaultButton) {
  GtkEventController* controller = gtk_shortcut_controller_new();
  gtk_shortcut_controller_set_scope(GTK_SHORTCUT_CONTROLLER(controller), GTK_SHORTCUT_SCOPE_GLOBAL);
  addHomeShortcut(controller, GDK_KEY_Escape, cancelButton);
  addHomeShortcut(controller, GDK_KEY_Return, defaultButton);
  addHomeShortcut(controller, GDK_KEY_KP_Enter, defaultButton);
  gtk_widget_add_controller(scope, controller);
  // A focused button would take Return for itself: the default button holds the focus while the gate shows.
  g_signal_connect_swapped(scope, "map", G_CALLBACK(focusHomeDefaultButtonSoon), defaultButton);
}

void swallowHomeClicks(GtkWidget* backdrop) {
  GtkGesture* click = gtk_gesture_click_new();
  g_signal_connect(click, "pressed", G_CALLBACK(claimHomeClick), nullptr);
  gtk_widget_add_controller(backdrop, GTK_EVENT_CONTROLLER(click));
}

}  // namespace wayfern
