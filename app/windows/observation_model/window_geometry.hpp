#pragma once
// A window's geometry: its frame in the bottom-left global space with the display that holds most of
// it, made by normalizing the frame an interface reported against the desktop topology.
#include <cstdint>
#include <expected>
#include <variant>

#include "app/windows/observation_model/desktop_topology.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"

namespace wayfern {

struct WindowGeometryNormalizationError {
  struct nonFiniteFrame {
    RawWindowFrame frame;
    friend bool operator==(const nonFiniteFrame&, const nonFiniteFrame&) = default;
  };
  struct nonPositiveFrameSize {
    RawWindowFrame frame;
    friend bool operator==(const nonPositiveFrameSize&, const nonPositiveFrameSize&) = default;
  };
  struct invalidCoordinateReference {
    double reference = 0;
    friend bool operator==(const invalidCoordinateReference&, const invalidCoordinateReference&) = default;
  };
  struct invalidDisplayFrame {
    std::uint32_t displayID = 0;
    friend bool operator==(const invalidDisplayFrame&, const invalidDisplayFrame&) = default;
  };
  struct visibleFrameOutsideDisplay {
    std::uint32_t displayID = 0;
    friend bool operator==(const visibleFrameOutsideDisplay&, const visibleFrameOutsideDisplay&) = default;
  };
  struct displaySelectionFailed {
    DisplaySelectionError error;
    friend bool operator==(const displaySelectionFailed&, const displaySelectionFailed&) = default;
  };
  using Case = std::variant<nonFiniteFrame, nonPositiveFrameSize, invalidCoordinateReference, invalidDisplayFrame,
                            visibleFrameOutsideDisplay, displaySelectionFailed>;

  template <class C>
    requires std::is_constructible_v<Case, C>
  WindowGeometryNormalizationError(C chosen) : value(std::move(chosen)) {}
  Case value;
  friend bool operator==(const WindowGeometryNormalizationError&, const WindowGeometryNormalizationError&) = default;
};

// The display holding the top-right anchor of a window's frame, or why there is not exactly one.
struct WindowTopRightDisplayGeometry {
  struct known {
    std::uint32_t displayID = 0;
    AppKitGlobalRect screenFrame;
    AppKitGlobalRect visibleScreenFrame;
    friend bool operator==(const known&, const known&) = default;
  };
  struct unavailable {
    DisplaySelectionError error;
    friend bool operator==(const unavailable&, const unavailable&) = default;
  };
  using Case = std::variant<known, unavailable>;

  template <class C>
    requires std::is_constructible_v<Case, C>
  WindowTopRightDisplayGeometry(C chosen) : value(std::move(chosen)) {}
  Case value;
  friend bool operator==(const WindowTopRightDisplayGeometry&, const WindowTopRightDisplayGeometry&) = default;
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
