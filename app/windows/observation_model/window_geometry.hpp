#pragma once
// A window's geometry: its frame in the bottom-left global space with the display that holds most of
// it, made by normalizing the frame an interface reported against the desktop topology.
#include <cstdint>
#include <expected>
#include <variant>

#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/desktop_topology.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"

namespace wayfern {

struct WindowGeometryNormalizationError {
  OBSERVATION_CASE(nonFiniteFrame, RawWindowFrame frame;);
  OBSERVATION_CASE(nonPositiveFrameSize, RawWindowFrame frame;);
  OBSERVATION_CASE(invalidCoordinateReference, double reference = 0;);
  OBSERVATION_CASE(invalidDisplayFrame, std::uint32_t displayID = 0;);
  OBSERVATION_CASE(visibleFrameOutsideDisplay, std::uint32_t displayID = 0;);
  OBSERVATION_CASE(displaySelectionFailed, DisplaySelectionError error;);
  OBSERVATION_CASES(WindowGeometryNormalizationError, nonFiniteFrame, nonPositiveFrameSize, invalidCoordinateReference,
                    invalidDisplayFrame, visibleFrameOutsideDisplay, displaySelectionFailed);
};

// The display holding the top-right anchor of a window's frame, or why there is not exactly one.
struct WindowTopRightDisplayGeometry {
  OBSERVATION_CASE(known, std::uint32_t displayID = 0; AppKitGlobalRect screenFrame;
                   AppKitGlobalRect visibleScreenFrame;);
  OBSERVATION_CASE(unavailable, DisplaySelectionError error;);
  OBSERVATION_CASES(WindowTopRightDisplayGeometry, known, unavailable);
};

// Equal only when every rectangle is equal exactly, without tolerance.
struct WindowGeometry {
  AppKitGlobalRect frame;
  AppKitGlobalRect screenFrame;         // the frame of the display holding most of the window
  AppKitGlobalRect visibleScreenFrame;  // that display's visible frame
  std::uint32_t displayID = 0;
  WindowTopRightDisplayGeometry topRightDisplay;
  friend bool operator==(const WindowGeometry&, const WindowGeometry&) = default;
};

// Finite components and a size greater than zero in both directions.
std::expected<void, WindowGeometryNormalizationError> validateRawWindowFrame(const RawWindowFrame& raw);
std::expected<void, WindowGeometryNormalizationError> validateDisplayGeometry(const DisplayGeometry& display);
// Top-left frames flip about `topLeftReferenceMaxY`; bottom-left frames stay as they are.
std::expected<AppKitGlobalRect, WindowGeometryNormalizationError> toAppKitGlobalRect(const RawWindowFrame& raw,
                                                                                     double topLeftReferenceMaxY);
std::expected<WindowGeometry, WindowGeometryNormalizationError> normalizeWindowFrame(const RawWindowFrame& raw,
                                                                                     const DesktopTopology& topology);

}  // namespace wayfern
