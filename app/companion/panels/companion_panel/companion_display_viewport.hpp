#pragma once
// CompanionDisplayViewport: the frame the companion panel's content occupies (possibly beyond its
// display) and the frame of the display it shows on. The panel's window covers only the part on the
// display; the content keeps its logical place and size inside it and is clipped at the display's edge.
#include "app/windows/observation_model/global_coordinates.hpp"

namespace wayfern {

struct CompanionDisplayViewport {
  GeometryRect logicalFrame;  // bottom-left global
  GeometryRect displayFrame;
  friend bool operator==(const CompanionDisplayViewport&, const CompanionDisplayViewport&) = default;
};

// Where the hosted content sits inside the window (bottom-left, relative to the visible part's origin):
// its logical size, offset by the part cut off at the display's left and bottom edges; (0, 0) with the
// logical size when nothing of it is on the display.
GeometryRect hostedContentFrameOf(const CompanionDisplayViewport& viewport);

}  // namespace wayfern
