#include "app/shared_ui/widgets/pointer_and_focus_watch.hpp"

#include <gtk/gtk.h>

namespace wayfern {
namespace {

struct Watch {
  PointerAndFocus state;
  std::function<void(PointerAndFocus)> changed;

  void set(bool PointerAndFocus::*member, bool value) {
    state.*member = value;
    changed(state);
  }
};

}  // namespace

void watchPointerAndFocus(GtkWidget* widget, std::function<void(PointerAndFocus)> changed) {
  // Kept by the widget, whose controllers go only after it has stopped emitting.
  auto* watch = new Watch{{}, std::move(changed)};
  g_object_set_data_full(G_OBJECT(widget), "pointer-and-focus-watch", watch,
                         [](gpointer data) { delete static_cast<Watch*>(data); });
  GtkEventController* motion = gtk_event_controller_motion_new();
  g_signal_connect(motion, "enter", G_CALLBACK(+[](GtkEventControllerMotion*, double, double, gpointer data) {
                     static_cast<Watch*>(data)->set(&PointerAndFocus::hovering, true);
                   }),
                   watch);
  g_signal_connect(motion, "leave", G_CALLBACK(+[](GtkEventControllerMotion*, gpointer data) {
                     static_cast<Watch*>(data)->set(&PointerAndFocus::hovering, false);
                   }),
                   watch);
  gtk_widget_add_controller(widget, motion);
  GtkEventController* focus = gtk_event_controller_focus_new();
  g_signal_connect(focus, "enter", G_CALLBACK(+[](GtkEventControllerFocus*, gpointer data) {
                     static_cast<Watch*>(data)->set(&PointerAndFocus::focused, true);
                   }),
                   watch);
  g_signal_connect(focus, "leave", G_CALLBACK(+[](GtkEventControllerFocus*, gpointer data) {
                     static_cast<Watch*>(data)->set(&PointerAndFocus::focused, false);
                   }),
                   watch);
  gtk_widget_add_controller(widget, focus);
}

}  // namespace wayfern
