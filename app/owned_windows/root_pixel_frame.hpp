#pragma once
// Between global frames (bottom-left origin at the primary monitor's bottom-left corner) and the X
// server's root pixels, whose origin is the root window's corner: the primary monitor need not be there.
#include "app/windows/observation_model/global_coordinates.hpp"

namespace wayfern {

// A frame in the X server's root coordinates.
struct RootPixelFrame {
  int x = 0;
  int y = 0;  // top
  int width = 0;
  int height = 0;
  friend bool operator==(const RootPixelFrame&, const RootPixelFrame&) = default;
};

struct RootPixelReference {
  double topLeftReferenceMaxY = 0;  // the primary monitor's maximum global y
  int primaryRootX = 0;             // the primary monitor's top-left corner in root pixels
  int primaryRootY = 0;
};

// The frame on whole pixels, at least one pixel wide and high.
RootPixelFrame rootPixelFrameOf(const AppKitGlobalRect& frame, const RootPixelReference& reference);
AppKitGlobalRect globalFrameOfRootPixels(const RootPixelFrame& pixels, const RootPixelReference& reference);
AppKitGlobalPoint globalPointOfRootPixel(int x, int y, const RootPixelReference& reference);

}  // namespace wayfern
