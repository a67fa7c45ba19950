#pragma once
// A mascot figure drawn inside the control that names it: screen readers read the control, so the picture
// itself is a plain part (unnamed, it would read as its toolkit class).
#include <gtk/gtk.h>

#include <string>

namespace wayfern {

inline GtkWidget* homeFigurePicture(const std::string& file) {
  GFile* source = g_file_new_for_path(file.c_str());
  auto* picture = static_cast<GtkWidget*>(
      g_object_new(GTK_TYPE_PICTURE, "file", source, "accessible-role", GTK_ACCESSIBLE_ROLE_GENERIC, nullptr));
  g_object_unref(source);
  return picture;
}

}  // namespace wayfern
