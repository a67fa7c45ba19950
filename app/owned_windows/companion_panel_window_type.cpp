#include "app/owned_windows/companion_panel_window_type.hpp"

namespace wayfern {

GType companionPanelWindowType() {
  static const GType type = g_type_register_static_simple(GTK_TYPE_WINDOW, "CtCompanionPanelWindow", sizeof(GtkWindowClass),
                                                          nullptr, sizeof(GtkWindow), nullptr, GTypeFlags{});
  return type;
}

bool isCompanionPanelWindow(GtkWindow* window) {
  return window != nullptr && G_TYPE_CHECK_INSTANCE_TYPE(window, companionPanelWindowType());
}

}  // namespace wayfern
