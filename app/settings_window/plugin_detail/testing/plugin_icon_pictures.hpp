#pragma once
// For the plugin icon tests and figures: PNG bytes of a given size, of one colour or of noise (which
// hardly compresses, for pictures near the loader's byte limit).
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <random>
#include <string>

namespace wayfern::testing {

inline std::string pluginIconPng(int width, int height, bool noisy = false) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
  gdk_pixbuf_fill(pixbuf, 0x3366ccff);
  if (noisy) {
    std::mt19937 random(7);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width * 3; ++x) pixels[y * stride + x] = static_cast<guchar>(random());
    }
  }
  gchar* buffer = nullptr;
  gsize size = 0;
  std::string bytes;
  if (gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr)) bytes.assign(buffer, size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return bytes;
}

}  // namespace wayfern::testing
