#include "app/conversation/desktop_services/file_access/conversation_file_icon.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <memory>

namespace wayfern {
namespace {

struct GObjectRelease {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};
template <typename T>
using HeldObject = std::unique_ptr<T, GObjectRelease>;

HeldObject<GtkIconTheme> iconThemeForFiles() {
  if (GdkDisplay* display = gdk_display_get_default()) {
    return HeldObject<GtkIconTheme>(GTK_ICON_THEME(g_object_ref(gtk_icon_theme_get_for_display(display))));
  }
  return HeldObject<GtkIconTheme>(gtk_icon_theme_new());
}

// The icon file the theme draws for `path` at `side` pixels.
std::optional<std::string> iconFileFor(const std::string& path, int side) {
  HeldObject<GFile> file(g_file_new_for_path(path.c_str()));
  HeldObject<GFileInfo> info(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_ICON,
                                               G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, nullptr));
  GIcon* icon = info ? g_file_info_get_icon(info.get()) : nullptr;
  if (icon == nullptr) return std::nullopt;
  const auto theme = iconThemeForFiles();
  HeldObject<GtkIconPaintable> paintable(
      gtk_icon_theme_lookup_by_gicon(theme.get(), icon, side, 1, GTK_TEXT_DIR_NONE, GtkIconLookupFlags{}));
  if (!paintable) return std::nullopt;
  HeldObject<GFile> iconFile(gtk_icon_paintable_get_file(paintable.get()));
  if (!iconFile) return std::nullopt;
  gchar* iconPath = g_file_get_path(iconFile.get());
  if (iconPath == nullptr) return std::nullopt;
  std::string found(iconPath);
  g_free(iconPath);
  return found;
}

}  // namespace

std::optional<std::string> renderConversationFileIconPNG(const std::string& path, int side, std::size_t maximumBytes) {
  const auto iconPath = iconFileFor(path, side);
  if (!iconPath) return std::nullopt;
  HeldObject<GdkPixbuf> drawn(gdk_pixbuf_new_from_file_at_size(iconPath->c_str(), side, side, nullptr));
  HeldObject<GdkPixbuf> canvas(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, side, side));
  if (!drawn || !canvas) return std::nullopt;
  gdk_pixbuf_fill(canvas.get(), 0);
  const int width = gdk_pixbuf_get_width(drawn.get());
  const int height = gdk_pixbuf_get_height(drawn.get());
  const int left = (side - width) / 2;
  const int top = (side - height) / 2;
  gdk_pixbuf_composite(drawn.get(), canvas.get(), left, top, width, height, left, top, 1.0, 1.0, GDK_INTERP_HYPER, 255);
  gchar* buffer = nullptr;
  gsize size = 0;
  if (!gdk_pixbuf_save_to_buffer(canvas.get(), &buffer, &size, "png", nullptr, nullptr)) return std::nullopt;
  std::string png(buffer, size);
  g_free(buffer);
  if (png.empty() || png.size() > maximumBytes) return std::nullopt;
  return png;
}

}  // namespace wayfern
