#pragma once
// The displays of the desktop in the system's order, the coordinate system they define, and the two
// rules that pick a display for a rectangle.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"

namespace wayfern {

struct DisplayGeometry {
  std::uint32_t displayID = 0;
  AppKitGlobalRect frame;
  AppKitGlobalRect visibleFrame;  // the frame less what panels and docks reserve
  friend bool operator==(const DisplayGeometry&, const DisplayGeometry&) = default;
};

struct DesktopCoordinateSystem {
  std::uint32_t primaryDisplayID = 0;
  // The primary display's maximum y: top-left frames are flipped about it.
  double topLeftReferenceMaxY = 0;
  friend bool operator==(const DesktopCoordinateSystem&, const DesktopCoordinateSystem&) = default;
};

struct DesktopTopology {
  DesktopCoordinateSystem coordinateSystem;
  std::vector<DisplayGeometry> displays;  // in the system's screen order
  friend bool operator==(const DesktopTopology&, const DesktopTopology&) = default;
};

struct DisplayTopologyError {
  OBSERVATION_CASE(displayIdentifierUnavailable, int screenIndex = 0;);
  OBSERVATION_CASE(duplicateDisplayIdentifier, std::uint32_t displayID = 0;);
  OBSERVATION_CASE(primaryDisplayMissing, std::uint32_t displayID = 0;);
  OBSERVATION_CASE(invalidPrimaryDisplayOrigin, std::uint32_t displayID = 0;);
  OBSERVATION_CASE(invalidDisplayFrame, std::uint32_t displayID = 0;);
  OBSERVATION_CASE(visibleFrameOutsideDisplay, std::uint32_t displayID = 0;);
  OBSERVATION_CASE(noDisplays, );
  OBSERVATION_CASES(DisplayTopologyError, displayIdentifierUnavailable, duplicateDisplayIdentifier,
                    primaryDisplayMissing, invalidPrimaryDisplayOrigin, invalidDisplayFrame, visibleFrameOutsideDisplay,
                    noDisplays);
};

struct DisplaySelectionError {
  OBSERVATION_CASE(frameOutsideDisplays, AppKitGlobalRect frame;);
  // `displayIDs` in ascending order
  OBSERVATION_CASE(ambiguousIntersection, AppKitGlobalRect frame; std::vector<std::uint32_t> displayIDs;);
  OBSERVATION_CASE(topRightAnchorOutsideDisplays, AppKitGlobalRect frame; GeometryPoint anchor;);
  // `displayIDs` in ascending order
  OBSERVATION_CASE(ambiguousTopRightAnchor, AppKitGlobalRect frame; GeometryPoint anchor;
                   std::vector<std::uint32_t> displayIDs;);
  OBSERVATION_CASE(noDisplays, );
  OBSERVATION_CASES(DisplaySelectionError, frameOutsideDisplays, ambiguousIntersection, topRightAnchorOutsideDisplays,
                    ambiguousTopRightAnchor, noDisplays);
};

// One screen as the system lists it; the topology provider reads these.
struct ScreenDescription {
  std::optional<std::uint32_t> displayID;  // missing when the screen has no display number
  AppKitGlobalRect frame;
  AppKitGlobalRect visibleFrame;
};

std::expected<DesktopTopology, DisplayTopologyError> buildDesktopTopology(std::span<const ScreenDescription> screens,
                                                                          std::uint32_t mainDisplayID);

// The display sharing the largest area with `frame`; a tie goes to the one display holding its top-right anchor.
std::expected<DisplayGeometry, DisplaySelectionError> selectDisplayByIntersection(const DesktopTopology& topology,
                                                                                  const AppKitGlobalRect& frame);
// The one display holding the top-right anchor of `frame`.
std::expected<DisplayGeometry, DisplaySelectionError> selectDisplayByTopRightAnchor(const DesktopTopology& topology,
                                                                                    const AppKitGlobalRect& frame);

}  // namespace wayfern
