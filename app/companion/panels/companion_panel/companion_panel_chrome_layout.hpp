#pragma once
// Where the companion panel's chrome puts its body and what it draws around it, for an offered size and
// the panel's appearance: pure geometry, which the chrome widget draws and the tests read.
#include "app/companion/model/presentation/companion_presentation_state.hpp"
#include "app/companion/panels/companion_panel/macos_companion_panel_visual_metrics.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"

namespace wayfern {

struct CompanionPanelDropShadow {
  double opacity = 0;  // of black
  double blurRadius = 0;
  double verticalOffset = 0;  // downwards
  friend bool operator==(const CompanionPanelDropShadow&, const CompanionPanelDropShadow&) = default;
};

struct CompanionPanelChromeLayout {
  GeometryRect body;  // top-left-origin view coordinates
  double bodyCornerRadius = 0;
  // The card casting the shadows: the body's rectangle with the metrics' radius in both modes.
  double shadowCornerRadius = 0;
  CompanionPanelDropShadow outerShadow;
  CompanionPanelDropShadow contactShadow;
  double shadowOpacity = 0;  // of the whole shadow layer
  double borderOpacity = 0;
  // The left margin beside the body, where no shadow falls (the edge meeting the target window); its
  // right corners are rounded with `shadowCornerRadius`.
  GeometryRect shadowFreeStrip;
  friend bool operator==(const CompanionPanelChromeLayout&, const CompanionPanelChromeLayout&) = default;
};

CompanionPanelChromeLayout companionPanelChromeLayout(double width, double height, CompanionPresentationMode mode,
                                                      bool targetApplicationIsActive,
                                                      const MacOSCompanionPanelVisualMetrics& metrics);

}  // namespace wayfern
