#include "app/companion/desktop/companion_placement_policy.hpp"

#include <algorithm>
#include <cmath>

namespace wayfern {
namespace {

using PlacementFailure = CompanionPlacementFailure;
using PlacementRectRole = CompanionPlacementRectRole;

struct PlacementBound {
  CompanionPlacementDisplayBoundary boundary;
  const AppKitGlobalRect* visibleFrame = nullptr;
};

// The managed display first, when one is given, then the top-right display; a top-right corner outside
// every display falls back on the display that shares most of the target. Any other reason fails.
std::expected<PlacementBound, PlacementFailure> placementBound(const WindowGeometry& geometry,
                                                      const std::optional<CompanionManagedDisplay>& managedDisplay) {
  using Boundary = CompanionPlacementDisplayBoundary;
  if (managedDisplay) return PlacementBound{Boundary::managedDisplay{managedDisplay->displayID}, &managedDisplay->visibleFrame};
  if (const auto* known = std::get_if<WindowTopRightDisplayGeometry::known>(&geometry.topRightDisplay.value)) {
    return PlacementBound{Boundary::topRightDisplay{known->displayID}, &known->visibleScreenFrame};
  }
  const auto& unavailable = std::get<WindowTopRightDisplayGeometry::unavailable>(geometry.topRightDisplay.value);
  if (std::holds_alternative<DisplaySelectionError::topRightAnchorOutsideDisplays>(unavailable.error.value)) {
    return PlacementBound{Boundary::maximumIntersectionAfterTopRightOutsideDisplays{geometry.displayID},
                          &geometry.visibleScreenFrame};
  }
  return std::unexpected(PlacementFailure::topRightDisplayUnavailable{unavailable.error});
}

std::expected<std::optional<CompanionTargetGeometryAdjustment>, PlacementFailure> adjusted(
    const AppKitGlobalRect& target, GeometryRect requested, CompanionTargetGeometryAdjustmentKind kind) {
  const AppKitGlobalRect frame{requested};
  if (auto valid = CompanionPlacementPolicy::validateRect(PlacementRectRole::adjustedTarget, frame); !valid) {
    return std::unexpected(valid.error());
  }
  return CompanionTargetGeometryAdjustment{target, frame, kind};
}

// Narrower by the shortfall, down to the minimum width at most.
std::expected<std::optional<CompanionTargetGeometryAdjustment>, PlacementFailure> shrinkWidth(
    const AppKitGlobalRect& target, double shortfall, const CompanionPlacementConfiguration& configuration) {
  const GeometryRect& frame = target.rawValue;
  const double width = std::max(configuration.minimumTargetWidth(), frame.standardizedWidth() - shortfall);
  if (!std::isfinite(width)) return std::unexpected(PlacementFailure::calculationNotFinite{});
  if (!(width < frame.standardizedWidth())) return std::nullopt;
  return adjusted(target, {frame.minX(), frame.minY(), width, frame.standardizedHeight()},
                  CompanionTargetGeometryAdjustmentKind::shrinkWidth);
}

// Left by the shortfall, never past the left edge of the bounding frame.
std::expected<std::optional<CompanionTargetGeometryAdjustment>, PlacementFailure> moveLeft(const AppKitGlobalRect& target,
                                                                                   const AppKitGlobalRect& bound,
                                                                                   double shortfall) {
  const GeometryRect& frame = target.rawValue;
  const double leftRoom = frame.minX() - bound.rawValue.minX();
  if (leftRoom < 0) return std::nullopt;
  const double shift = std::min(leftRoom, shortfall);
  if (!std::isfinite(shift)) return std::unexpected(PlacementFailure::calculationNotFinite{});
  if (!(shift > 0)) return std::nullopt;
  return adjusted(target, {frame.minX() - shift, frame.minY(), frame.standardizedWidth(), frame.standardizedHeight()},
                  CompanionTargetGeometryAdjustmentKind::moveLeft);
}

// The panel's content starts at the target's right edge plus the gap, its bottom level with the
// target's; the shadow margins lie around it. Beside a target shorter than the minimum content height
// (as far as the visible frame holds it) the content is that tall: it stays beside the whole target and
// inside the visible frame where it can, level with the target's bottom unless the frame's top pushes it
// down, so that the composer at its foot is on the screen whenever the target's bottom is.
AppKitGlobalRect companionFrameBeside(const AppKitGlobalRect& target, const AppKitGlobalRect& visible,
                                      const CompanionPlacementConfiguration& configuration) {
  const GeometryRect& frame = target.rawValue;
  const GeometryRect& bound = visible.rawValue;
  const CompanionPanelShadowInsets& insets = configuration.shadowInsets();
  const bool bounded = std::isfinite(bound.minY()) && std::isfinite(bound.maxY()) && bound.standardizedHeight() > 0;
  const double minimum =
      bounded ? std::min(configuration.minimumContentHeight(), bound.standardizedHeight()) : configuration.minimumContentHeight();
  const double height = std::max(frame.standardizedHeight(), minimum);
  double bottom = frame.minY();
  if (height > frame.standardizedHeight() && bounded) {
    bottom = std::clamp(bottom, bound.minY(), bound.maxY() - height);
    bottom = std::clamp(bottom, frame.maxY() - height, frame.minY());
  }
  return {{frame.maxX() + configuration.visualGap() - insets.left, bottom - insets.bottom,
           configuration.contentWidth() + insets.left + insets.right, height + insets.top + insets.bottom}};
}

}  // namespace

std::expected<void, CompanionPlacementFailure> CompanionPlacementPolicy::validateRect(CompanionPlacementRectRole role,
                                                                                     const AppKitGlobalRect& rect) {
  const GeometryRect& raw = rect.rawValue;
  if (!std::isfinite(raw.x) || !std::isfinite(raw.y) || !std::isfinite(raw.width) || !std::isfinite(raw.height)) {
    return std::unexpected(PlacementFailure::invalidRect{role, rect, CompanionPlacementRectViolation::nonFinite});
  }
  if (raw.standardizedWidth() > 0 && raw.standardizedHeight() > 0) return {};
  return std::unexpected(PlacementFailure::invalidRect{role, rect, CompanionPlacementRectViolation::nonPositiveSize});
}

std::expected<CompanionPlacement, CompanionPlacementFailure> CompanionPlacementPolicy::placement(
    const WindowGeometry& geometry, std::optional<CompanionInitialGeometryStage> stage,
    const std::optional<CompanionManagedDisplay>& managedDisplay) const {
  const AppKitGlobalRect& target = geometry.frame;
  if (auto valid = validateRect(PlacementRectRole::target, target); !valid) return std::unexpected(valid.error());
  auto bound = placementBound(geometry, managedDisplay);
  if (!bound) return std::unexpected(std::move(bound).error());
  const AppKitGlobalRect& visible = *bound->visibleFrame;
  if (auto valid = validateRect(PlacementRectRole::displayVisibleFrame, visible); !valid) return std::unexpected(valid.error());

  const double room = visible.rawValue.maxX() - target.rawValue.maxX();
  if (!std::isfinite(room)) return std::unexpected(PlacementFailure::calculationNotFinite{});
  // Only the visible content and the gap must fit; the shadow may overhang.
  const double shortfall = (configuration_.contentWidth() + configuration_.visualGap()) - room;
  if (shortfall >= 0 && !std::isfinite(shortfall)) return std::unexpected(PlacementFailure::calculationNotFinite{});

  std::optional<CompanionTargetGeometryAdjustment> adjustment;
  if (shortfall > 0 && stage) {
    const bool move = *stage == CompanionInitialGeometryStage::remainingMove ||
                      target.rawValue.standardizedWidth() <= configuration_.smallTargetWidthThreshold();
    auto proposed = move ? moveLeft(target, visible, shortfall) : shrinkWidth(target, shortfall, configuration_);
    if (!proposed) return std::unexpected(std::move(proposed).error());
    adjustment = *proposed;
  }
  const AppKitGlobalRect& placed = adjustment ? adjustment->requestedFrame : target;
  if (auto valid = validateRect(PlacementRectRole::target, placed); !valid) return std::unexpected(valid.error());
  const AppKitGlobalRect companion = companionFrameBeside(placed, visible, configuration_);
  if (auto valid = validateRect(PlacementRectRole::companion, companion); !valid) return std::unexpected(valid.error());
  return CompanionPlacement{placed, companion, adjustment, bound->boundary};
}

std::expected<CompanionPlacement, CompanionPlacementFailure> CompanionPlacementPolicy::fullscreenPlacement(
    const WindowGeometry& geometry, double contentWidth) const {
  const AppKitGlobalRect& target = geometry.frame;
  if (auto valid = validateRect(PlacementRectRole::target, target); !valid) return std::unexpected(valid.error());
  if (!std::isfinite(contentWidth) || !(contentWidth > 0)) {
    return std::unexpected(PlacementFailure::fullscreenContentWidthInvalid{contentWidth});
  }
  // The tile bounds the panel itself: the display's visible frame is neither used nor checked.
  auto bound = placementBound(geometry, std::nullopt);
  if (!bound) return std::unexpected(std::move(bound).error());
  const GeometryRect& frame = target.rawValue;
  const AppKitGlobalRect companion{{frame.maxX() - contentWidth, frame.minY(), contentWidth, frame.standardizedHeight()}};
  if (auto valid = validateRect(PlacementRectRole::companion, companion); !valid) return std::unexpected(valid.error());
  return CompanionPlacement{target, companion, std::nullopt, bound->boundary};
}

std::expected<AppKitGlobalRect, CompanionPlacementFailure> CompanionPlacementPolicy::companionFrame(
    const AppKitGlobalRect& targetFrame, const AppKitGlobalRect& visibleFrame) const {
  if (auto valid = validateRect(PlacementRectRole::target, targetFrame); !valid) return std::unexpected(valid.error());
  const AppKitGlobalRect companion = companionFrameBeside(targetFrame, visibleFrame, configuration_);
  if (auto valid = validateRect(PlacementRectRole::companion, companion); !valid) return std::unexpected(valid.error());
  return companion;
}

}  // namespace wayfern
