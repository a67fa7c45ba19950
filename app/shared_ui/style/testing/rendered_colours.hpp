#pragma once
// Renders a widget as it is on screen and reads its colours: the most common opaque colour is its
// background, the one farthest from it its text. Used by the display tests that check a view stays
// readable in the light and the dark appearance.
//
// A style change takes effect only once the window has laid out and painted again, and under a slow
// build (the sanitizers) that can take longer than any fixed wait; so the caller turns its loop until
// the window's frame clock has painted a frame after the request and the widget has a size.
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace wayfern::testing {

inline double relativeLuminance(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  const auto linear = [](std::uint8_t byte) {
    const double c = byte / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
}

struct RenderedColours {
  double backgroundLuminance = 0;
  double textContrast = 0;  // the contrast ratio of the colour farthest from the background
};

// Turns the caller's loop until the condition holds, or gives up and answers false.
using TurnUntil = std::function<bool(const std::function<bool()>&)>;

// Asks `window` for a new frame and waits until one has been painted and `widget` has a size.
inline bool waitForPaintedFrame(GtkWidget* widget, GtkWidget* window, const TurnUntil& turnUntil) {
  GdkFrameClock* clock = gtk_widget_get_frame_clock(window);
  if (!clock) return false;
  int painted = 0;
  const gulong handler = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](int* count) { ++*count; }), &painted);
  gtk_widget_queue_draw(window);
  const bool ready = turnUntil([&] {
    return painted > 0 && gtk_widget_get_width(widget) > 0 && gtk_widget_get_height(widget) > 0;
  });
  g_signal_handler_disconnect(clock, handler);
  return ready;
}

// None when the window paints no frame in the caller's time. With `screenshotPath`, the rendering is
// also saved there as PNG.
inline std::optional<RenderedColours> renderColours(GtkWidget* widget, GtkWidget* window, const TurnUntil& turnUntil,
                                                    const std::optional<std::string>& screenshotPath = std::nullopt) {
  if (!waitForPaintedFrame(widget, window, turnUntil)) return std::nullopt;
  const int width = gtk_widget_get_width(widget), height = gtk_widget_get_height(widget);
  GdkPaintable* paintable = gtk_widget_paintable_new(widget);
  GtkSnapshot* snapshot = gtk_snapshot_new();
  gdk_paintable_snapshot(paintable, snapshot, width, height);
  GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
  g_object_unref(paintable);
  if (!node) return std::nullopt;
  graphene_rect_t area = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
  GdkTexture* texture = gsk_renderer_render_texture(gtk_native_get_renderer(GTK_NATIVE(window)), node, &area);
  gsk_render_node_unref(node);
  if (screenshotPath) gdk_texture_save_to_png(texture, screenshotPath->c_str());
  const int textureWidth = gdk_texture_get_width(texture), textureHeight = gdk_texture_get_height(texture);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(textureWidth) * textureHeight * 4);
  gdk_texture_download(texture, bytes.data(), static_cast<gsize>(textureWidth) * 4);
  g_object_unref(texture);

  std::map<std::uint32_t, int> counts;  // opaque BGRA pixels as 0xRRGGBB
  for (std::size_t index = 0; index + 3 < bytes.size(); index += 4) {
    if (bytes[index + 3] != 255) continue;
    ++counts[(std::uint32_t{bytes[index + 2]} << 16) | (std::uint32_t{bytes[index + 1]} << 8) | bytes[index]];
  }
  if (counts.empty()) return std::nullopt;
  const auto luminanceOf = [](std::uint32_t rgb) {
    return relativeLuminance(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb));
  };
  RenderedColours colours;
  const auto background = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
  colours.backgroundLuminance = luminanceOf(background);
  for (const auto& entry : counts) {
    const double a = luminanceOf(entry.first), b = colours.backgroundLuminance;
    colours.textContrast = std::max(colours.textContrast, (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05));
  }
  return colours;
}

}  // namespace wayfern::testing
