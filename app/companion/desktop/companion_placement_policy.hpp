#pragma once
// Where the companion panel goes beside its target window, and how the target gives way so that the
// panel fits on the target's display: beside the target's right edge on the desktop, inside the right
// edge of its tile in full screen. Bottom-left global coordinates; every read of a rectangle is of the
// standardized rectangle. Pure and without allocation on success: callable from any thread.
#include <cstdint>
#include <expected>
#include <optional>
#include <variant>

#include "app/companion/desktop/companion_initial_geometry_stage.hpp"
#include "app/companion/desktop/companion_placement_configuration.hpp"
#include "app/windows/observation_model/desktop_topology.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_geometry.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

// Which display bounded a placement.
struct CompanionPlacementDisplayBoundary {
  // The caller's managed display.
  OBSERVATION_CASE(managedDisplay, std::uint32_t displayID = 0;);
  // The display holding the target's top-right corner.
  OBSERVATION_CASE(topRightDisplay, std::uint32_t displayID = 0;);
  // That corner lies outside every display: the display sharing most of the target instead.
  OBSERVATION_CASE(maximumIntersectionAfterTopRightOutsideDisplays, std::uint32_t displayID = 0;);
  OBSERVATION_CASES(CompanionPlacementDisplayBoundary, managedDisplay, topRightDisplay,
                    maximumIntersectionAfterTopRightOutsideDisplays);
};

FOUNDATION_NAMED_ENUM(CompanionTargetGeometryAdjustmentKind, shrinkWidth, moveLeft);

// A shrink changes only the width, a move only the minimum x.
struct CompanionTargetGeometryAdjustment {
  AppKitGlobalRect originalFrame;
  AppKitGlobalRect requestedFrame;
  CompanionTargetGeometryAdjustmentKind kind = CompanionTargetGeometryAdjustmentKind::shrinkWidth;
  friend bool operator==(const CompanionTargetGeometryAdjustment&, const CompanionTargetGeometryAdjustment&) = default;
};

FOUNDATION_NAMED_ENUM(CompanionPlacementRectRole, target, displayVisibleFrame, adjustedTarget, companion);
FOUNDATION_NAMED_ENUM(CompanionPlacementRectViolation, nonFinite, nonPositiveSize);

struct CompanionPlacementFailure {
  OBSERVATION_CASE(fullscreenContentWidthInvalid, double contentWidth = 0;);
  OBSERVATION_CASE(invalidRect, CompanionPlacementRectRole role = CompanionPlacementRectRole::target;
                   AppKitGlobalRect rect;
                   CompanionPlacementRectViolation violation = CompanionPlacementRectViolation::nonFinite;);
  OBSERVATION_CASE(topRightDisplayUnavailable, DisplaySelectionError error;);
  // An intermediate distance came out infinite or not a number.
  OBSERVATION_CASE(calculationNotFinite, );
  OBSERVATION_CASES(CompanionPlacementFailure, fullscreenContentWidthInvalid, invalidRect, topRightDisplayUnavailable,
                    calculationNotFinite);
};

struct CompanionPlacement {
  // The adjustment's requested frame when there is one, else the target's frame as given.
  AppKitGlobalRect targetFrame;
  // The panel window's frame, shadow margins included: as tall as the target's frame, or taller beside a
  // short one (the configuration's minimum content height).
  AppKitGlobalRect companionFrame;
  std::optional<CompanionTargetGeometryAdjustment> adjustment;
  CompanionPlacementDisplayBoundary displayBoundary;
  friend bool operator==(const CompanionPlacement&, const CompanionPlacement&) = default;
};

// The display the window server manages the target on, with its visible frame.
struct CompanionManagedDisplay {
  std::uint32_t displayID = 0;
  AppKitGlobalRect visibleFrame;
  friend bool operator==(const CompanionManagedDisplay&, const CompanionManagedDisplay&) = default;
};

class CompanionPlacementPolicy {
 public:
  explicit CompanionPlacementPolicy(CompanionPlacementConfiguration configuration) : configuration_(configuration) {}

  const CompanionPlacementConfiguration& configuration() const { return configuration_; }

  // The panel beside the target's right edge, with the shrink or move that makes its content and the
  // gap fit inside the bounding display's visible frame. No stage proposes no adjustment; an adjustment
  // that cannot take the whole shortfall leaves the panel overhanging that frame, without failing.
  std::expected<CompanionPlacement, CompanionPlacementFailure> placement(
      const WindowGeometry& geometry, std::optional<CompanionInitialGeometryStage> stage,
      const std::optional<CompanionManagedDisplay>& managedDisplay) const;
  // The panel inside the target's tile along its right edge, `contentWidth` wide, without shadow
  // margins or gap; never an adjustment.
  std::expected<CompanionPlacement, CompanionPlacementFailure> fullscreenPlacement(const WindowGeometry& geometry,
                                                                                   double contentWidth) const;
  // The panel beside a target frame the caller already holds, on a display whose visible frame is
  // `visibleFrame` (which keeps a panel taller than its target on the screen).
  std::expected<AppKitGlobalRect, CompanionPlacementFailure> companionFrame(const AppKitGlobalRect& targetFrame,
                                                                            const AppKitGlobalRect& visibleFrame) const;
  // Finite origin and size (nonFinite), then width and height above 0 (nonPositiveSize).
  static std::expected<void, CompanionPlacementFailure> validateRect(CompanionPlacementRectRole role,
                                                                     const AppKitGlobalRect& rect);

  friend bool operator==(const CompanionPlacementPolicy&, const CompanionPlacementPolicy&) = default;

 private:
  CompanionPlacementConfiguration configuration_;
};

}  // namespace wayfern
