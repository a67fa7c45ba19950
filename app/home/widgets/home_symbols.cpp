#include "app/home/widgets/home_symbols.hpp"

#include <gtk/gtk.h>

#include <map>

namespace wayfern {

const char* homeSymbolIconName(std::string_view symbol) {
  static const std::map<std::string_view, const char*, std::less<>> names{
      {"accessibility", "preferences-desktop-accessibility-symbolic"},
      {"checkmark", "object-select-symbolic"},
      {"checkmark.circle.fill", "emblem-ok-symbolic"},
      {"arrow.clockwise.circle", "view-refresh-symbolic"},
      {"exclamationmark.triangle.fill", "dialog-warning-symbolic"},
      {"exclamationmark.circle.fill", "dialog-information-symbolic"},
      {"sparkles", "starred-symbolic"},
      {"rectangle.on.rectangle", "focus-windows-symbolic"},
      {"bubble.left", "user-available-symbolic"},
      {"pencil", "document-edit-symbolic"},
      {"chevron.right", "go-next-symbolic"},
      {"eye", "view-reveal-symbolic"},
      {"eye.slash", "view-conceal-symbolic"},
      {"xmark", "window-close-symbolic"},
  };
  const auto found = names.find(symbol);
  return found == names.end() ? "image-missing-symbolic" : found->second;
}

GtkWidget* homeSymbol(std::string_view symbol, int pixelSize) {
  GtkWidget* image = gtk_image_new_from_icon_name(homeSymbolIconName(symbol));
  gtk_image_set_pixel_size(GTK_IMAGE(image), pixelSize);
  gtk_accessible_update_state(GTK_ACCESSIBLE(image), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  return image;
}

}  // namespace wayfern
