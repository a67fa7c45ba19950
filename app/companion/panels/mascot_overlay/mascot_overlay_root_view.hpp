#pragma once
// The content of a mascot overlay panel: the figure view made for it, and what it is made for.
#include <functional>
#include <memory>

#include <gtk/gtk.h>

namespace wayfern {

// What the panel's content is made for: the figure's shadow margin, the reclining pose on the top
// edge, and whether the pointer is near the figure.
struct MascotOverlayRootViewRequest {
  double shadowPadding = 6;
  bool usesTopEdgePose = false;
  bool isPointerNearby = false;
};
// The figure view of one panel: its widget, and what keeps the widget's logic alive while the panel
// shows it.
struct MascotOverlayRootView {
  GtkWidget* widget = nullptr;
  std::shared_ptr<void> owner;
  // The figure's own coverage as drawn now, shadows left out: a new cairo image of `width` by `height`
  // pixels, for the panel's shape where no compositing manager runs.
  std::function<cairo_surface_t*(int width, int height, double scale)> opaquePixels;
};
// Makes the figure view of one panel; it draws the appearance model's selection.
using MascotOverlayRootViewMaking = std::function<MascotOverlayRootView(const MascotOverlayRootViewRequest&)>;

}  // namespace wayfern
