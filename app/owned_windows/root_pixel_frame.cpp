#include "app/owned_windows/root_pixel_frame.hpp"

#include <algorithm>
#include <cmath>

namespace wayfern {

RootPixelFrame rootPixelFrameOf(const AppKitGlobalRect& frame, const RootPixelReference& reference) {
  const GeometryRect& rect = frame.rawValue;
  return {int(std::lround(rect.minX())) + reference.primaryRootX,
          int(std::lround(reference.topLeftReferenceMaxY - rect.maxY())) + reference.primaryRootY,
          std::max(1, int(std::lround(rect.standardizedWidth()))), std::max(1, int(std::lround(rect.standardizedHeight())))};
}

AppKitGlobalRect globalFrameOfRootPixels(const RootPixelFrame& pixels, const RootPixelReference& reference) {
  const AppKitGlobalPoint topLeft = globalPointOfRootPixel(pixels.x, pixels.y, reference);
  return {{topLeft.rawValue.x, topLeft.rawValue.y - pixels.height, double(pixels.width), double(pixels.height)}};
}

AppKitGlobalPoint globalPointOfRootPixel(int x, int y, const RootPixelReference& reference) {
  return {{double(x - reference.primaryRootX), reference.topLeftReferenceMaxY - double(y - reference.primaryRootY)}};
}

}  // namespace wayfern
