#pragma once
// What the style tests read back of a shown widget: its pixels drawn on a background, and the faces its
// label text is drawn with.
#include <gtk/gtk.h>
#include <hb-ot.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace wayfern::testing {

struct RenderedPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bytes;  // premultiplied BGRA rows as GDK downloads them

  // Red, green, blue of a pixel, as 0xRRGGBB.
  std::uint32_t rgb(int x, int y) const {
    const std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * width + x) * 4];
    return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
  }
};

// Shows `window` until `widget` is mapped and draws the widget on `background`; the picture goes to
// CT_SCREENSHOT_DIR/`pngName` when that variable is set.
inline RenderedPixels renderShownWidget(GtkWidget* window, GtkWidget* widget, GdkRGBA background, const char* pngName) {
  gtk_window_present(GTK_WINDOW(window));
  for (int i = 0; i < 200 && !gtk_widget_get_mapped(widget); ++i) g_main_context_iteration(nullptr, TRUE);
  for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);

  GdkPaintable* paintable = gtk_widget_paintable_new(widget);
  int width = gtk_widget_get_width(widget), height = gtk_widget_get_height(widget);
  GtkSnapshot* snapshot = gtk_snapshot_new();
  graphene_rect_t area = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
  gtk_snapshot_append_color(snapshot, &background, &area);
  gdk_paintable_snapshot(paintable, snapshot, width, height);
  GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
  GdkTexture* texture = gsk_renderer_render_texture(gtk_native_get_renderer(GTK_NATIVE(window)), node, &area);
  if (const char* directory = std::getenv("CT_SCREENSHOT_DIR")) {
    gdk_texture_save_to_png(texture, (std::string(directory) + "/" + pngName).c_str());
  }
  RenderedPixels pixels{gdk_texture_get_width(texture), gdk_texture_get_height(texture), {}};
  pixels.bytes.resize(static_cast<std::size_t>(pixels.width) * pixels.height * 4);
  gdk_texture_download(texture, pixels.bytes.data(), static_cast<gsize>(pixels.width) * 4);
  g_object_unref(texture);
  gsk_render_node_unref(node);
  g_object_unref(paintable);
  return pixels;
}

// The PostScript names of the faces a label's text is drawn with, one for each run.
inline std::vector<std::string> labelFaceNames(GtkWidget* label) {
  std::vector<std::string> names;
  PangoLayoutIter* iter = pango_layout_get_iter(gtk_label_get_layout(GTK_LABEL(label)));
  do {
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
    if (!run) continue;
    char name[64] = {};
    unsigned int length = sizeof name;
    hb_ot_name_get_utf8(hb_font_get_face(pango_font_get_hb_font(run->item->analysis.font)),
                        HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &length, name);
    names.emplace_back(name);
  } while (pango_layout_iter_next_run(iter));
  pango_layout_iter_free(iter);
  return names;
}

}  // namespace wayfern::testing
