#pragma once
// The presenter's frame rules for the companion panel, apart from any window: which part of a directive's
// frame lies on the target's display, when the panel is parked (its frame wholly off that display, so it
// is ordered out), what the window's frame becomes, and which change a new frame needs.
#include <optional>

#include "app/companion/panels/companion_panel/companion_display_viewport.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"

namespace wayfern {

// The logical frame's part on the display; none when they share nothing or only an edge.
std::optional<GeometryRect> visiblePartOf(const CompanionDisplayViewport& viewport);
// A viewport whose visible part is none: the panel is ordered out rather than shown.
bool isParked(const std::optional<CompanionDisplayViewport>& viewport);
// The frame the window takes: the visible part on a display, else `frame` (no viewport, or parked).
AppKitGlobalRect companionWindowFrameOf(const std::optional<CompanionDisplayViewport>& viewport,
                                        const AppKitGlobalRect& frame);
// Where the content sits inside the window of a viewport on a display, none otherwise.
std::optional<GeometryRect> contentPlacementOf(const std::optional<CompanionDisplayViewport>& viewport);

// Origin and size each within one point.
bool rectsMatchWithinOnePoint(const GeometryRect& a, const GeometryRect& b);

// What moving a window from `current` to `target` takes: nothing while the origin is the same and the
// size within a point; a new frame once the size differs by more; else a new origin only. A target that
// is not finite or has no positive size takes nothing.
enum class CompanionPanelFrameChange { none, frame, origin };
CompanionPanelFrameChange companionPanelFrameChange(const GeometryRect& current, const GeometryRect& target);

// Whether the hosted content must be laid out again: unless the window is visible, already has exactly
// the target size and the content keeps its placement.
bool companionPanelNeedsLayout(bool isVisible, const GeometryRect& current, const GeometryRect& target,
                               const std::optional<CompanionDisplayViewport>& previous,
                               const std::optional<CompanionDisplayViewport>& next);

}  // namespace wayfern
