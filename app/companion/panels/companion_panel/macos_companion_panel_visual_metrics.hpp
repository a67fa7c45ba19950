#pragma once
// The companion panel's fixed geometry, in points: the transparent shadow margins around its body
// (also the margins the pointer passes through to the window beneath), the body's corner radius, and the
// header row with its divider.
#include "app/companion/desktop/companion_placement_configuration.hpp"

namespace wayfern {

struct MacOSCompanionPanelVisualMetrics {
  double shadowTop = 16;
  double shadowRight = 24;
  double shadowBottom = 28;
  double shadowLeft = 16;
  // One radius on every Linux desktop: there is no system version that would pick another.
  double cornerRadius = 12;
  double headerHeight = 42;
  double dividerHeight = 1;

  static const MacOSCompanionPanelVisualMetrics& standard() {
    static const MacOSCompanionPanelVisualMetrics metrics;
    return metrics;
  }
  friend bool operator==(const MacOSCompanionPanelVisualMetrics&, const MacOSCompanionPanelVisualMetrics&) = default;
};

// The insets the presenter gives the panel, its pointer pass-through and the placement: the four shadow
// margins.
inline CompanionPanelShadowInsets passthroughInsetsOf(const MacOSCompanionPanelVisualMetrics& metrics) {
  return {metrics.shadowTop, metrics.shadowRight, metrics.shadowBottom, metrics.shadowLeft};
}

}  // namespace wayfern
