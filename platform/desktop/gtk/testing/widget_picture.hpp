#pragma once
// For display tests: what a shown widget draws, as a texture to read pixels from or as a PNG file to
// look at.
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

namespace platform::testing {

// The widget drawn at its size by its window's renderer; the caller unrefs it. The widget must be in a
// shown window.
inline GdkTexture* renderedWidgetTexture(GtkWidget* widget) {
  const int width = gtk_widget_get_width(widget), height = gtk_widget_get_height(widget);
  GdkPaintable* paintable = gtk_widget_paintable_new(widget);
  GtkSnapshot* snapshot = gtk_snapshot_new();
  gdk_paintable_snapshot(paintable, snapshot, width, height);
  GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
  graphene_rect_t area = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
  GdkTexture* texture = gsk_renderer_render_texture(gtk_native_get_renderer(gtk_widget_get_native(widget)), node, &area);
  gsk_render_node_unref(node);
  g_object_unref(paintable);
  return texture;
}

// Only with CT_SCREENSHOT_DIR set, to <that folder>/<file name>; a widget not in a shown window is skipped.
inline void saveWidgetPicture(GtkWidget* widget, const std::string& fileName) {
  const char* directory = std::getenv("CT_SCREENSHOT_DIR");
  if (!directory || !gtk_widget_get_native(widget)) return;
  GdkTexture* texture = renderedWidgetTexture(widget);
  gdk_texture_save_to_png(texture, (std::string(directory) + "/" + fileName).c_str());
  g_object_unref(texture);
}

}  // namespace platform::testing
