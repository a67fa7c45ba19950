#pragma once
// What the permission guide panel shows for a permission and an appearance: the text keys, and every
// colour with its opacity. Pure; any thread.
#include <string>
#include <string_view>

#include "app/home_settings/permission_guide_request/system_permission_guide_kind.hpp"

namespace wayfern {

struct PermissionGuideColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
  PermissionGuideColor withOpacity(double opacity) const { return {red, green, blue, alpha * opacity}; }
  // "rgba(r,g,b,a)" with 0-255 components.
  std::string css() const;
  friend bool operator==(const PermissionGuideColor&, const PermissionGuideColor&) = default;
};

// The appearance the panel is drawn in, as its host gives it: light or any other (drawn dark), and the
// palette's two text colours for it.
struct PermissionGuideViewAppearance {
  bool isLight = true;
  PermissionGuideColor primaryText;
  PermissionGuideColor secondaryText;
  friend bool operator==(const PermissionGuideViewAppearance&, const PermissionGuideViewAppearance&) = default;
};

struct PermissionGuideViewModel {
  static constexpr std::string_view closeAccessibilityLabelKey = "common.close";
  // The name in the row is not localized.
  static constexpr std::string_view applicationName = "Corvane Talvo";

  static PermissionGuideViewModel make(SystemPermissionGuideKind permission, const PermissionGuideViewAppearance& look);

  SystemPermissionGuideKindTexts texts;
  PermissionGuideColor instructionText;
  PermissionGuideColor applicationNameText;
  PermissionGuideColor closeSymbol;
  PermissionGuideColor closeCircle;
  PermissionGuideColor panelBackground;
  PermissionGuideColor panelBorder;
  PermissionGuideColor rowBackground;
  PermissionGuideColor rowBorder;

  // The panel's style sheet; its classes are those the view gives its widgets.
  std::string css() const;
};

// The instruction's font size: 12 points, shrunk to fit `availableWidth` down to 72 % of that (8.64
// points); a text wider even then is truncated. `naturalWidth` is the text's width at 12 points.
double permissionGuideInstructionPointSize(double naturalWidth, double availableWidth);

}  // namespace wayfern
