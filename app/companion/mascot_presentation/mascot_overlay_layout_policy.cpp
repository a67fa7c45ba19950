#include "app/companion/mascot_presentation/mascot_overlay_layout_policy.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace wayfern {

namespace {

using LayoutFailure = MascotOverlayLayoutFailure;
using LayoutCalculation = MascotOverlayLayoutCalculation;
using LayoutRectRole = MascotOverlayLayoutRectRole;

std::optional<LayoutFailure> checkRect(LayoutRectRole role, const GeometryRect& rect) {
  if (const auto violation = mascotOverlayFrameViolation(rect))
    return LayoutFailure::invalidRect{role, {rect}, *violation};
  return std::nullopt;
}

std::optional<LayoutFailure> checkFinite(LayoutCalculation calculation, double value) {
  if (std::isfinite(value)) return std::nullopt;
  return LayoutFailure::calculationNotFinite{calculation};
}

// The figure and its panel, moved together.
struct PlacedOverlay {
  GeometryRect content;
  GeometryRect panel;

  void moveBy(double dx, double dy) {
    content.x += dx;
    content.y += dy;
    panel.x += dx;
    panel.y += dy;
  }
  std::optional<LayoutFailure> check(LayoutRectRole contentRole, LayoutRectRole panelRole) const {
    if (auto failure = checkRect(contentRole, content)) return failure;
    return checkRect(panelRole, panel);
  }
};

}  // namespace

#define MASCOT_LAYOUT_TRY(check) \
  if (auto failure = (check)) return std::unexpected(std::move(*failure))

std::expected<MascotOverlayLayoutOutput, MascotOverlayLayoutFailure> MascotOverlayLayoutPolicy::computeLayout(
    const MascotOverlayLayoutRequest& request) const {
  const MascotOverlayLayoutDimensions& c = configuration.dimensions();
  const GeometryRect& top = request.topEdge.rawValue;
  const GeometryRect& screen = request.display.frame.rawValue;
  const GeometryRect& visible = request.display.visibleFrame.rawValue;
  MASCOT_LAYOUT_TRY(checkRect(LayoutRectRole::target, request.target.frame.rawValue));
  MASCOT_LAYOUT_TRY(checkRect(LayoutRectRole::target, top));
  MASCOT_LAYOUT_TRY(checkRect(LayoutRectRole::screen, screen));
  MASCOT_LAYOUT_TRY(checkRect(LayoutRectRole::visibleScreen, visible));

  const double capped = c.maximumTargetWidthRatio * top.standardizedWidth();
  MASCOT_LAYOUT_TRY(checkFinite(LayoutCalculation::contentWidth, capped));
  if (capped < c.minimumWidth) {
    return std::unexpected(
        LayoutFailure::targetWidthCannotMeetMinimum{top.standardizedWidth(), capped, c.minimumWidth});
  }
  const double normalWidth = std::min(capped, c.preferredWidth);

  const double topAvailable = visible.maxY() - c.shadowPadding - (top.maxY() - c.edgeOverlap);
  MASCOT_LAYOUT_TRY(checkFinite(LayoutCalculation::topAvailableContentHeight, topAvailable));
  const double topConstrainedWidth = c.assetSize.width * topAvailable / c.assetSize.height;
  MASCOT_LAYOUT_TRY(checkFinite(LayoutCalculation::topConstrainedContentWidth, topConstrainedWidth));

  MascotOverlaySizingEvidence evidence;
  evidence.visibleScreenBottom = visible.minY();
  evidence.targetBottom = top.minY();
  evidence.bottomContactLimit = evidence.visibleScreenBottom + normalWidth;
  MASCOT_LAYOUT_TRY(checkFinite(LayoutCalculation::bottomEdgeContactLimit, evidence.bottomContactLimit));
  evidence.bottomGap = evidence.targetBottom - evidence.visibleScreenBottom;
  MASCOT_LAYOUT_TRY(checkFinite(LayoutCalculation::bottomGap, evidence.bottomGap));
  evidence.targetHeight = top.standardizedHeight();
  evidence.visibleScreenHeight = visible.standardizedHeight();
  evidence.uncoveredScreenHeight = std::max(0.0, evidence.visibleScreenHeight - evidence.targetHeight);
  evidence.nearFullHeightLimit = 2 * normalWidth;
  for (const double value : {evidence.targetHeight, evidence.visibleScreenHeight, evidence.uncoveredScreenHeight,
                             evidence.nearFullHeightLimit}) {
    MASCOT_LAYOUT_TRY(checkFinite(LayoutCalculation::nearFullHeightEvidence, value));
  }
  evidence.mode = evidence.uncoveredScreenHeight <= evidence.nearFullHeightLimit ||
                          evidence.targetBottom <= evidence.bottomContactLimit
                      ? MascotOverlayTopSizingMode::bottomProximityLimitedScaling
                      : MascotOverlayTopSizingMode::adaptive;
  evidence.normalWidth = normalWidth;
  evidence.topWidthLimit = topConstrainedWidth;

  const double limit = std::max(topConstrainedWidth, c.topConstrainedMinimumWidth);
  const bool roomAboveLimitsTheWidth = limit < normalWidth;
  const bool reclines = request.appearanceHasTopEdgeImage && roomAboveLimitsTheWidth;
  const MascotOverlayPose pose = reclines ? MascotOverlayPose::topEdgeReclining : MascotOverlayPose::seated;
  double width = normalWidth;
  if (reclines) {
    width = std::min(top.standardizedWidth() - c.rightInset, c.topEdgePreferredWidth);
  } else if (!request.appearanceHasTopEdgeImage) {
    width = std::min(limit, normalWidth);
  }
  const MascotOverlayAssetSize proportions = reclines ? c.topEdgeAssetSize : c.assetSize;
  const double overlap = reclines ? c.topEdgeOverlap : c.edgeOverlap;
  const double height = proportions.height * width / proportions.width;
  MASCOT_LAYOUT_TRY(checkFinite(LayoutCalculation::contentHeight, height));
  evidence.appliedWidth = width;

  PlacedOverlay placed;
  placed.content = {top.maxX() - c.rightInset - width, top.maxY() - overlap, width, height};
  MASCOT_LAYOUT_TRY(checkRect(LayoutRectRole::initialContent, placed.content));
  const double padding = c.shadowPadding;
  placed.panel = {placed.content.x - padding, placed.content.y - padding, width + 2 * padding, height + 2 * padding};
  MASCOT_LAYOUT_TRY(checkRect(LayoutRectRole::initialPanel, placed.panel));
  placed.panel = placed.panel.integral();
  MASCOT_LAYOUT_TRY(checkRect(LayoutRectRole::presentationAlignedPanel, placed.panel));

  MascotOverlayLayoutBoundary boundary;
  // The content decides when the target reaches down to the bottom of the screen, the panel otherwise.
  const GeometryRect& reaching =
      evidence.mode == MascotOverlayTopSizingMode::bottomProximityLimitedScaling ? placed.content : placed.panel;
  const double topOverflow = reaching.maxY() - visible.maxY();
  MASCOT_LAYOUT_TRY(checkFinite(LayoutCalculation::topEdgeOverflow, topOverflow));
  // The figure sized by the room above (at its minimum, or reclined) stays where it is, reaching above
  // the visible frame into the panel at the screen's top. A desktop without a top panel has its visible
  // frame's top at the screen's: there the figure would be off the screen, a sliver a person cannot
  // click, so it moves down inside the window's top like any other.
  boundary.isTopConstrained = roomAboveLimitsTheWidth;
  const bool topPanelAbove = visible.maxY() < screen.maxY();
  const double downward = roomAboveLimitsTheWidth && topPanelAbove ? 0 : topOverflow;
  if (downward > 0) {
    placed.moveBy(0, -downward);
    MASCOT_LAYOUT_TRY(
        placed.check(LayoutRectRole::screenTopConstrainedContent, LayoutRectRole::screenTopConstrainedPanel));
    boundary.isTopConstrained = true;
  }

  const double rightOverflow = placed.panel.maxX() - screen.maxX();
  MASCOT_LAYOUT_TRY(checkFinite(LayoutCalculation::rightEdgeOverflow, rightOverflow));
  if (rightOverflow > 0) {
    placed.moveBy(-rightOverflow, 0);
    MASCOT_LAYOUT_TRY(placed.check(LayoutRectRole::screenConstrainedContent, LayoutRectRole::screenConstrainedPanel));
    boundary.isRightConstrained = true;
  }

  const GeometryRect aligned = placed.panel.integral();
  placed.moveBy(aligned.x - placed.panel.x, aligned.y - placed.panel.y);
  MASCOT_LAYOUT_TRY(placed.check(LayoutRectRole::presentationAlignedContent, LayoutRectRole::presentationAlignedPanel));

  return MascotOverlayLayoutOutput{{{placed.panel}},
                                   {placed.content},
                                   {{top.maxX(), top.maxY()}},
                                   request.topEdgeSource,
                                   MascotOverlayPlacement::aboveTopEdge,
                                   pose,
                                   boundary,
                                   evidence};
}

#undef MASCOT_LAYOUT_TRY

}  // namespace wayfern
