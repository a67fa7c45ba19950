#pragma once
// What both launch hints are built of: the 26 x 26 close button, a text in the interface font and a
// named colour, and the background drawn along an outline. Main thread.
#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "app/shared_ui/style/figma_conversation_colors.hpp"

namespace wayfern {

struct LaunchHintCloseButton {
  static constexpr int kFrameSize = 26;
  static constexpr int kIconSize = 12;
  static constexpr double kHoverCornerRadius = 8;

  // A button whose tooltip and accessible label are `label`; `pressed` runs on each click.
  static GtkWidget* make(ColorScheme scheme, const std::string& label, std::function<void()> pressed);
};

// A wrapping text of `size` points and `weight` in `color`, aligned to the leading edge.
GtkWidget* launchHintLabel(const std::string& text, double size, double weight, const NamedColorSet& color,
                           ColorScheme scheme);

// The outline a background fills, in the widget's own coordinates.
using LaunchHintOutline = std::function<void(cairo_t*, double width, double height)>;

// Draws, along `outline`: in dark mode a dark material first, then "白100-白10", then a 1-point border
// of "black8-white8" inside the edge.
GtkWidget* launchHintBackground(ColorScheme scheme, LaunchHintOutline outline);

// A continuous rounded rectangle as the outline.
void appendRoundedRectangle(cairo_t* cairo, double x, double y, double width, double height, double radius);

}  // namespace wayfern
