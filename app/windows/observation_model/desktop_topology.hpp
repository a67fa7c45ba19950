#pragma once
// The displays of the desktop in the system's order, the coordinate system they define, and the two
// rules that pick a display for a rectangle.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <variant>
#include <vector>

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
  struct displayIdentifierUnavailable {
    int screenIndex = 0;
    friend bool operator==(const displayIdentifierUnavailable&, const displayIdentifierUnavailable&) = default;
  };
  struct duplicateDisplayIdentifier {
    std::uint32_t displayID = 0;
    friend bool operator==(const duplicateDisplayIdentifier&, const duplicateDisplayIdentifier&) = default;
  };
  struct primaryDisplayMissing {
    std::uint32_t displayID = 0;
    friend bool operator==(const primaryDisplayMissing&, const primaryDisplayMissing&) = default;
  };
  struct invalidPrimaryDisplayOrigin {
    std::uint32_t displayID = 0;
    friend bool operator==(const invalidPrimaryDisplayOrigin&, const invalidPrimaryDisplayOrigin&) = default;
  };
  struct invalidDisplayFrame {
    std::uint32_t displayID = 0;
    friend bool operator==(const invalidDisplayFrame&, const invalidDisplayFrame&) = default;
  };
  struct visibleFrameOutsideDisplay {
    std::uint32_t displayID = 0;
    friend bool operator==(const visibleFrameOutsideDisplay&, const visibleFrameOutsideDisplay&) = default;
  };
  struct noDisplays {
    friend bool operator==(const noDisplays&, const noDisplays&) = default;
  };
  using Case = std::variant<displayIdentifierUnavailable, duplicateDisplayIdentifier, primaryDisplayMissing,
                            invalidPrimaryDisplayOrigin, invalidDisplayFrame, visibleFrameOutsideDisplay, noDisplays>;

  template <class C>
    requires std::is_constructible_v<Case, C>
  DisplayTopologyError(C chosen) : value(std::move(chosen)) {}
  Case value;
  friend bool operator==(const DisplayTopologyError&, const DisplayTopologyError&) = default;
};

struct DisplaySelectionError {
  struct frameOutsideDisplays {
    AppKitGlobalRect frame;
    friend bool operator==(const frameOutsideDisplays&, const frameOutsideDisplays&) = default;
  };
  struct ambiguousIntersection {
    AppKitGlobalRect frame;
    std::vector<std::uint32_t> displayIDs;  // ascending
    friend bool operator==(const ambiguousIntersection&, const ambiguousIntersection&) = default;
  };
  struct topRightAnchorOutsideDisplays {
    AppKitGlobalRect frame;
    GeometryPoint anchor;
    friend bool operator==(const topRightAnchorOutsideDisplays&, const topRightAnchorOutsideDisplays&) = default;
  };
  struct ambiguousTopRightAnchor {
    AppKitGlobalRect frame;
    GeometryPoint anchor;
    std::vector<std::uint32_t> displayIDs;  // ascending
    friend bool operator==(const ambiguousTopRightAnchor&, const ambiguousTopRightAnchor&) = default;
  };
  struct noDisplays {
    friend bool operator==(const noDisplays&, const noDisplays&) = default;
  };
  using Case = std::variant<frameOutsideDisplays, ambiguousIntersection, topRightAnchorOutsideDisplays,
                            ambiguousTopRightAnchor, noDisplays>;

  template <class C>
    requires std::is_constructible_v<Case, C>
  DisplaySelectionError(C chosen) : value(std::move(chosen)) {}
  Case value;
  friend bool operator==(const DisplaySelectionError&, const DisplaySelectionError&) = default;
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
