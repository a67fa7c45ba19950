#include "app/owned_windows/primary_button_state.hpp"

namespace wayfern {

bool primaryButtonHeld(GtkWindow* window) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (surface == nullptr) return false;
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_surface_get_display(surface)));
  if (pointer == nullptr) return false;
  double x = 0, y = 0;
  GdkModifierType state{};
  gdk_surface_get_device_position(surface, pointer, &x, &y, &state);
  return (state & GDK_BUTTON1_MASK) != 0;
}

}  // namespace wayfern
