#pragma once
// Rectangles and points of the desktop, and the global coordinate spaces frames are reported in. Stored
// frames are in the bottom-left space (origin at the bottom-left corner of the primary display, y up);
// the window server (X11 root coordinates) and the accessibility interface report top-left frames.
#include <cstdint>
#include <optional>

#include "foundation/json/json_coding.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct GeometryPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const GeometryPoint&, const GeometryPoint&) = default;
};

// Origin and size as given; the operations below read it standardized (a negative size counts as its
// magnitude), as the desktop's rectangle operations do.
struct GeometryRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  double minX() const;
  double maxX() const;
  double minY() const;
  double maxY() const;
  double standardizedWidth() const;
  double standardizedHeight() const;

  // Half-open: the maximum edges are outside.
  bool containsPoint(GeometryPoint point) const;
  // Edges included.
  bool containsRect(const GeometryRect& other) const;
  // Area shared with `other`: 0 when they do not overlap or the overlap has no width or height.
  double intersectionArea(const GeometryRect& other) const;
  // The shared rectangle, standardized. Rectangles that only touch share an edge or a corner of zero
  // width or height; disjoint ones (and any with a NaN) share nothing.
  std::optional<GeometryRect> intersection(const GeometryRect& other) const;
  // The smallest standardized rectangle with whole-number edges that contains this one: the minimum
  // edges rounded down, the maximum edges rounded up.
  GeometryRect integral() const;
  // (maxX - min(width / 2, 1), maxY - min(height / 2, 1)): just inside the top-right corner.
  GeometryPoint topRightAnchor() const;

  friend bool operator==(const GeometryRect&, const GeometryRect&) = default;
};

FOUNDATION_NAMED_ENUM(WindowCoordinateSpace, appKitGlobalBottomLeft, accessibilityGlobalTopLeft,
                      windowServerGlobalTopLeft);

struct AppKitGlobalRect {
  GeometryRect rawValue;
  friend bool operator==(const AppKitGlobalRect&, const AppKitGlobalRect&) = default;
};

struct AppKitGlobalPoint {
  GeometryPoint rawValue;
  friend bool operator==(const AppKitGlobalPoint&, const AppKitGlobalPoint&) = default;
};

// A window frame as an interface reported it, before normalization.
struct RawWindowFrame {
  GeometryRect rect;
  WindowCoordinateSpace coordinateSpace = WindowCoordinateSpace::appKitGlobalBottomLeft;
  friend bool operator==(const RawWindowFrame&, const RawWindowFrame&) = default;
};

// {"rawValue":[[x,y],[width,height]]} and {"rawValue":[x,y]}: kept in the thread-window binding file.
foundation::Json toJSON(const AppKitGlobalRect& rect);
foundation::Decoded<AppKitGlobalRect> fromJSON(const foundation::Json& json, foundation::JsonTag<AppKitGlobalRect>);
foundation::Json toJSON(const AppKitGlobalPoint& point);
foundation::Decoded<AppKitGlobalPoint> fromJSON(const foundation::Json& json, foundation::JsonTag<AppKitGlobalPoint>);

}  // namespace wayfern
