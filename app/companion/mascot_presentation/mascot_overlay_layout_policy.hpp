#pragma once
// Where the mascot's panel goes on a window's top edge and how large the figure is: a pure calculation
// from the top-edge rectangle, the display managing the target and the layout configuration. Geometry is
// in the bottom-left global space (top = maxY).
#include <expected>
#include <variant>

#include "app/companion/mascot_presentation/mascot_overlay_layout_configuration.hpp"
#include "app/companion/mascot_target_resolution/mascot_fullscreen_window_frame.hpp"
#include "app/companion/mascot_target_resolution/mascot_overlay_presentation_failure.hpp"
#include "app/shared_values/surface_directive.hpp"
#include "app/windows/observation_model/desktop_topology.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_geometry.hpp"
#include "app/windows/observation_model/window_observation_source_error.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(MascotOverlayTopSizingMode, adaptive, bottomProximityLimitedScaling);
// The target window's own frame, or the frame of its full-screen window group.
FOUNDATION_NAMED_ENUM(MascotOverlayTargetTopEdgeSource, windowFrame, fullscreenWindowFrame);
FOUNDATION_NAMED_ENUM(MascotOverlayPlacement, aboveTopEdge);
FOUNDATION_NAMED_ENUM(MascotOverlayPose, seated, topEdgeReclining);
FOUNDATION_NAMED_ENUM(MascotOverlayLayoutCalculation, contentWidth, contentHeight, topAvailableContentHeight,
                      topConstrainedContentWidth, bottomEdgeContactLimit, bottomGap, nearFullHeightEvidence,
                      topEdgeOverflow, rightEdgeOverflow);
FOUNDATION_NAMED_ENUM(MascotOverlayLayoutRectRole, target, screen, visibleScreen, initialContent, initialPanel,
                      presentationAlignedContent, presentationAlignedPanel, screenTopConstrainedContent,
                      screenTopConstrainedPanel, screenConstrainedContent, screenConstrainedPanel);
// The layout checks its rectangles by the rule the presenter checks a panel frame with.
using MascotOverlayLayoutRectViolation = MascotOverlayFrameViolation;

struct MascotOverlayLayoutBoundary {
  bool isTopConstrained = false;
  bool isRightConstrained = false;
  friend bool operator==(const MascotOverlayLayoutBoundary&, const MascotOverlayLayoutBoundary&) = default;
};

// The numbers that led to the figure's size.
struct MascotOverlaySizingEvidence {
  MascotOverlayTopSizingMode mode = MascotOverlayTopSizingMode::adaptive;
  double targetBottom = 0;
  double visibleScreenBottom = 0;
  double bottomGap = 0;
  double bottomContactLimit = 0;
  double targetHeight = 0;
  double visibleScreenHeight = 0;
  double uncoveredScreenHeight = 0;
  double nearFullHeightLimit = 0;
  double normalWidth = 0;
  double topWidthLimit = 0;  // the width the room above allows, before the minimum is applied
  double appliedWidth = 0;
  friend bool operator==(const MascotOverlaySizingEvidence&, const MascotOverlaySizingEvidence&) = default;
};

struct MascotOverlayLayoutOutput {
  SurfaceLayout layout;            // the panel: figure plus shadow padding, pixel aligned
  AppKitGlobalRect contentFrame;   // the figure inside the panel
  AppKitGlobalPoint targetAnchor;  // the top-right corner of the top-edge rectangle
  MascotOverlayTargetTopEdgeSource targetTopEdgeSource = MascotOverlayTargetTopEdgeSource::windowFrame;
  MascotOverlayPlacement placement = MascotOverlayPlacement::aboveTopEdge;
  MascotOverlayPose pose = MascotOverlayPose::seated;
  MascotOverlayLayoutBoundary boundary;
  MascotOverlaySizingEvidence sizingEvidence;
  friend bool operator==(const MascotOverlayLayoutOutput&, const MascotOverlayLayoutOutput&) = default;
};

struct MascotOverlayLayoutFailure {
  OBSERVATION_CASE(managedDisplay, WindowManagedDisplayFailure failure;);
  OBSERVATION_CASE(desktopTopology, DisplayTopologyError error;);
  OBSERVATION_CASE(topEdgeOutsideManagedDisplay, std::uint32_t displayID = 0; AppKitGlobalRect frame;);
  OBSERVATION_CASE(invalidRect, MascotOverlayLayoutRectRole role; AppKitGlobalRect rect;
                   MascotOverlayLayoutRectViolation violation;);
  OBSERVATION_CASE(targetWidthCannotMeetMinimum, double targetWidth = 0; double capped = 0; double minimum = 0;);
  OBSERVATION_CASE(calculationNotFinite, MascotOverlayLayoutCalculation calculation;);
  OBSERVATION_CASE(fullscreenWindowFrameUnavailable, MascotFullscreenWindowFrameFailure failure;);
  OBSERVATION_CASES(MascotOverlayLayoutFailure, managedDisplay, desktopTopology, topEdgeOutsideManagedDisplay,
                    invalidRect, targetWidthCannotMeetMinimum, calculationNotFinite, fullscreenWindowFrameUnavailable);
};

struct MascotOverlayLayoutRequest {
  WindowGeometry target;    // only its frame is read, to be validated
  DisplayGeometry display;  // the display managing the target
  MascotOverlayTargetTopEdgeSource topEdgeSource = MascotOverlayTargetTopEdgeSource::windowFrame;
  bool appearanceHasTopEdgeImage = false;
  AppKitGlobalRect topEdge;  // the rectangle on whose top edge the figure sits
};

struct MascotOverlayLayoutPolicy {
  MascotOverlayLayoutConfiguration configuration;

  // Stops at the first failure: an invalid rectangle, a top edge too narrow for the smallest figure or a
  // number that is not finite.
  std::expected<MascotOverlayLayoutOutput, MascotOverlayLayoutFailure> computeLayout(
      const MascotOverlayLayoutRequest& request) const;
};

}  // namespace wayfern
