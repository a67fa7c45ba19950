#include "app/conversation/desktop_services/picker/gtk_conversation_picker_anchor.hpp"

#include <gtk/gtk.h>

namespace wayfern {

GtkConversationPickerAnchor::GtkConversationPickerAnchor(GtkWindow* window) : window_(window) {
  if (window_) g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
}

GtkConversationPickerAnchor::~GtkConversationPickerAnchor() {
  if (window_) g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
}

}  // namespace wayfern
