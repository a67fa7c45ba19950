#pragma once
// Where the guide panel goes: over the lower right corner of the settings window, kept inside the
// visible frame of the window's display. Rectangles are in the bottom-left global space. Pure.
#include <expected>
#include <string>
#include <variant>

#include "app/home_settings/permission_guide/placement/permission_guide_placement_configuration.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_geometry.hpp"

namespace wayfern {

// Rectangles and numbers compare exactly.
struct PermissionGuidePlacementFailure {
  OBSERVATION_CASE(invalidTargetFrame, AppKitGlobalRect frame;);
  OBSERVATION_CASE(invalidVisibleScreenFrame, AppKitGlobalRect frame;);
  OBSERVATION_CASE(insufficientVisibleWidth, double available = 0; double required = 0;);
  OBSERVATION_CASE(insufficientVisibleHeight, double available = 0; double required = 0;);
  OBSERVATION_CASES(PermissionGuidePlacementFailure, invalidTargetFrame, invalidVisibleScreenFrame,
                    insufficientVisibleWidth, insufficientVisibleHeight);

  // "Wayfern.PermissionGuidePlacementFailure.insufficientVisibleWidth(available: 356, required: 360)".
  std::string describe() const;
};

class PermissionGuidePlacementPolicy {
 public:
  // Refuses a configuration that breaks one of its rules.
  static std::expected<PermissionGuidePlacementPolicy, PermissionGuidePlacementConfigurationFailure> make(
      const PermissionGuidePlacementConfiguration& configuration);

  const PermissionGuidePlacementConfiguration& configuration() const { return configuration_; }

  // Reads the geometry's `frame` and `visibleScreenFrame` only. The panel lies fully inside the visible
  // frame shrunk by the screen inset; a window frame or visible frame that is empty or not finite, or a
  // display too small for the panel, fails (the width is tested before the height).
  std::expected<AppKitGlobalRect, PermissionGuidePlacementFailure> panelFrame(const WindowGeometry& geometry) const;

  friend bool operator==(const PermissionGuidePlacementPolicy&, const PermissionGuidePlacementPolicy&) = default;

 private:
  explicit PermissionGuidePlacementPolicy(const PermissionGuidePlacementConfiguration& configuration)
      : configuration_(configuration) {}

  PermissionGuidePlacementConfiguration configuration_;
};

}  // namespace wayfern
