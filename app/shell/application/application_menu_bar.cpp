#include "app/shell/application/application_menu_bar.hpp"

#include <gio/gio.h>

#include "app/shell/application/shell_text.hpp"

namespace wayfern {

void fillApplicationMenuBar(GMenu* bar, WayfernLanguage language) {
  g_menu_remove_all(bar);
  GMenu* file = g_menu_new();
  g_menu_append(file, shellText("menu.file.newTask", language).c_str(), "app.new-task");
  g_menu_append(file, shellText("menu.quit", language).c_str(), "app.quit");
  GMenu* window = g_menu_new();
  g_menu_append(window, shellText("menu.window.showHome", language).c_str(), "app.show-home");
  g_menu_append_submenu(bar, shellText("menu.file", language).c_str(), G_MENU_MODEL(file));
  g_menu_append_submenu(bar, shellText("menu.window", language).c_str(), G_MENU_MODEL(window));
  g_object_unref(file);
  g_object_unref(window);
}

}  // namespace wayfern
