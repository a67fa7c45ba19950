#include "app/account/native_sign_in/sign_in_window/macos_sign_in_window_reader.hpp"

#include <gtk/gtk.h>

#include <utility>

namespace wayfern {

GtkWidget* MacOSSignInWindowReader::makeWindowView(Target target) {
  GtkWidget* view = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_name(view, "sign-in-window-reader");
  g_signal_connect_data(
      view, "notify::root", G_CALLBACK(+[](GtkWidget* widget, GParamSpec*, gpointer data) {
        const auto& publish = *static_cast<Target*>(data);
        GtkRoot* root = gtk_widget_get_root(widget);
        publish(root != nullptr && GTK_IS_WINDOW(root) ? std::make_shared<MacOSSignInWindow>(GTK_WINDOW(root)) : nullptr);
      }),
      new Target(std::move(target)), +[](gpointer data, GClosure*) { delete static_cast<Target*>(data); },
      GConnectFlags{});
  return view;
}

}  // namespace wayfern
