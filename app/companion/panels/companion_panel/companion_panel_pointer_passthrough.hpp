#pragma once
// Which part of the companion panel takes the pointer: its body. Its shadow margins let the pointer
// through to the window beneath (usually the target window). On X11 the rule is the panel's input
// region, so the X server itself sends a press over a margin to the window below: no pointer monitor
// watches the desktop. The same rule answers the hosting view's hit tests.
#include <optional>

#include "app/companion/model/presentation/companion_presentation_state.hpp"
#include "app/companion/panels/companion_panel/macos_companion_panel_visual_metrics.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"

namespace wayfern {

// The interactive body of a `width` by `height` panel, in bottom-left-origin coordinates of the panel:
// (left, bottom, max(0, width - left - right), max(0, height - top - bottom)).
GeometryRect companionPanelBodyOf(double width, double height, const CompanionPanelShadowInsets& insets);

// The hosting view's hit test: whether `point` (the view's own coordinates, `flipped` when y grows
// downwards) of a view of `bounds` may hit content; false over a margin in desktop attachment.
bool companionHostingViewHits(const GeometryRect& bounds, bool flipped, GeometryPoint point,
                              const CompanionPanelShadowInsets& insets, CompanionPresentationMode mode);

// The rectangle of the panel's window, top-left-origin, that takes the pointer: the body when attached
// to a desktop window (none when the body is empty), all of it in a full-screen tile. `window` is the
// window's frame and `reference` the logical frame the body is laid out in (equal unless the window is
// clipped to a display); both bottom-left global.
std::optional<GeometryRect> companionPanelInputRegionOf(const AppKitGlobalRect& window, const AppKitGlobalRect& reference,
                                                        const CompanionPanelShadowInsets& insets, CompanionPresentationMode mode);

}  // namespace wayfern
