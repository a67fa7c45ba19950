#include "app/companion/panels/companion_panel/companion_panel_chrome_layout.hpp"

#include <algorithm>

namespace wayfern {

CompanionPanelChromeLayout companionPanelChromeLayout(double width, double height, CompanionPresentationMode mode,
                                                      bool targetApplicationIsActive,
                                                      const MacOSCompanionPanelVisualMetrics& metrics) {
  width = std::max(0.0, width);
  height = std::max(0.0, height);
  const bool attached = mode == CompanionPresentationMode::desktopAttachment;
  const double marginedHeight = std::max(0.0, height - metrics.shadowTop - metrics.shadowBottom);
  CompanionPanelChromeLayout layout;
  if (attached) {
    layout.body = {metrics.shadowLeft, metrics.shadowTop, std::max(0.0, width - metrics.shadowLeft - metrics.shadowRight),
                   marginedHeight};
    layout.bodyCornerRadius = metrics.cornerRadius;
  } else {
    layout.body = {0, 0, width, height};
  }
  layout.shadowCornerRadius = metrics.cornerRadius;
  layout.outerShadow = targetApplicationIsActive ? CompanionPanelDropShadow{0.34, 12, 5} : CompanionPanelDropShadow{0.25, 10, 4};
  layout.contactShadow =
      targetApplicationIsActive ? CompanionPanelDropShadow{0.16, 2.5, 1} : CompanionPanelDropShadow{0.12, 2, 1};
  layout.shadowOpacity = attached ? 1 : 0;
  layout.borderOpacity = attached ? 1 : 0;
  layout.shadowFreeStrip = {0, metrics.shadowTop, metrics.shadowLeft, marginedHeight};
  return layout;
}

}  // namespace wayfern
