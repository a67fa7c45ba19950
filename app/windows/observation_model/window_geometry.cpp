#include "app/windows/observation_model/window_geometry.hpp"

#include <cmath>

namespace wayfern {

std::expected<void, WindowGeometryNormalizationError> validateRawWindowFrame(const RawWindowFrame& raw) {
  const GeometryRect& rect = raw.rect;
  // An inverted size is refused too, so the raw width and height are tested, not their magnitudes.
  if (!std::isfinite(rect.minX()) || !std::isfinite(rect.minY()) || !std::isfinite(rect.width) ||
      !std::isfinite(rect.height)) {
    return std::unexpected(WindowGeometryNormalizationError::nonFiniteFrame{raw});
  }
  if (!(rect.width > 0) || !(rect.height > 0)) {
    return std::unexpected(WindowGeometryNormalizationError::nonPositiveFrameSize{raw});
  }
  return {};
}

std::expected<void, WindowGeometryNormalizationError> validateDisplayGeometry(const DisplayGeometry& display) {
  const GeometryRect& frame = display.frame.rawValue;
  if (!(frame.width > 0) || !(frame.height > 0)) {
    return std::unexpected(WindowGeometryNormalizationError::invalidDisplayFrame{display.displayID});
  }
  if (!frame.containsRect(display.visibleFrame.rawValue)) {
    return std::unexpected(WindowGeometryNormalizationError::visibleFrameOutsideDisplay{display.displayID});
  }
  return {};
}

std::expected<AppKitGlobalRect, WindowGeometryNormalizationError> toAppKitGlobalRect(const RawWindowFrame& raw,
                                                                                     double topLeftReferenceMaxY) {
  if (auto valid = validateRawWindowFrame(raw); !valid) return std::unexpected(std::move(valid).error());
  if (!std::isfinite(topLeftReferenceMaxY)) {
    return std::unexpected(WindowGeometryNormalizationError::invalidCoordinateReference{topLeftReferenceMaxY});
  }
  const GeometryRect& rect = raw.rect;
  switch (raw.coordinateSpace) {
    case WindowCoordinateSpace::appKitGlobalBottomLeft:
      return AppKitGlobalRect{rect};
    case WindowCoordinateSpace::accessibilityGlobalTopLeft:
    case WindowCoordinateSpace::windowServerGlobalTopLeft:
      break;
  }
  return AppKitGlobalRect{{rect.minX(), topLeftReferenceMaxY - rect.maxY(), rect.width, rect.height}};
}

std::expected<WindowGeometry, WindowGeometryNormalizationError> normalizeWindowFrame(const RawWindowFrame& raw,
                                                                                     const DesktopTopology& topology) {
  auto frame = toAppKitGlobalRect(raw, topology.coordinateSystem.topLeftReferenceMaxY);
  if (!frame) return std::unexpected(std::move(frame).error());
  auto display = selectDisplayByIntersection(topology, *frame);
  if (!display)
    return std::unexpected(WindowGeometryNormalizationError::displaySelectionFailed{std::move(display).error()});
  if (auto valid = validateDisplayGeometry(*display); !valid) return std::unexpected(std::move(valid).error());
  auto anchorDisplay = selectDisplayByTopRightAnchor(topology, *frame);
  WindowTopRightDisplayGeometry topRight =
      anchorDisplay
          ? WindowTopRightDisplayGeometry(WindowTopRightDisplayGeometry::known{
                anchorDisplay->displayID, anchorDisplay->frame, anchorDisplay->visibleFrame})
          : WindowTopRightDisplayGeometry(WindowTopRightDisplayGeometry::unavailable{std::move(anchorDisplay).error()});
  return WindowGeometry{*frame, display->frame, display->visibleFrame, display->displayID, std::move(topRight)};
}

}  // namespace wayfern
