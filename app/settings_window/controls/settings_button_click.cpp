#include "app/settings_window/controls/settings_button_click.hpp"

#include <gtk/gtk.h>

namespace wayfern {

void onSettingsButtonClicked(GtkWidget* button, std::function<void()> callback) {
  using Callback = std::function<void()>;
  g_signal_connect_data(button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) { (*static_cast<Callback*>(data))(); }),
                        new Callback(std::move(callback)),
                        [](gpointer data, GClosure*) { delete static_cast<Callback*>(data); }, GConnectFlags{});
}

}  // namespace wayfern
