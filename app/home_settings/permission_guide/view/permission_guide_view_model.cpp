#include "app/home_settings/permission_guide/view/permission_guide_view_model.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace wayfern {
namespace {

constexpr double kInstructionPointSize = 12;
constexpr double kInstructionMinimumScale = 0.72;

constexpr PermissionGuideColor kBlack{0, 0, 0, 1};
constexpr PermissionGuideColor kWhite{1, 1, 1, 1};
// The desktop's control background, opaque: a white field on light panels, a dark grey one on dark.
constexpr PermissionGuideColor kLightControlBackground{1, 1, 1, 1};
constexpr PermissionGuideColor kDarkControlBackground{0.118, 0.118, 0.118, 1};
// The panel's material: X11 without a compositor draws it opaque, so the fill is close to opaque.
constexpr PermissionGuideColor kLightMaterial{0.965, 0.965, 0.965, 0.97};
constexpr PermissionGuideColor kDarkMaterial{0.18, 0.18, 0.19, 0.97};

int byte(double component) { return int(std::lround(std::clamp(component, 0.0, 1.0) * 255)); }

}  // namespace

std::string PermissionGuideColor::css() const {
  return fmt::format("rgba({},{},{},{:.4g})", byte(red), byte(green), byte(blue), std::clamp(alpha, 0.0, 1.0));
}

PermissionGuideViewModel PermissionGuideViewModel::make(SystemPermissionGuideKind permission,
                                                        const PermissionGuideViewAppearance& look) {
  const bool light = look.isLight;
  PermissionGuideViewModel model;
  model.texts = systemPermissionGuideKindTexts(permission);
  model.instructionText = look.primaryText.withOpacity(light ? 0.82 : 0.9);
  model.applicationNameText = look.primaryText;
  model.closeSymbol = look.secondaryText;
  model.closeCircle = light ? kBlack.withOpacity(0.045) : kWhite.withOpacity(0.08);
  model.panelBackground = light ? kLightMaterial : kDarkMaterial;
  model.panelBorder = light ? kBlack.withOpacity(0.13) : kWhite.withOpacity(0.18);
  model.rowBackground = light ? kLightControlBackground.withOpacity(0.94) : kDarkControlBackground.withOpacity(0.9);
  model.rowBorder = light ? kBlack.withOpacity(0.10) : kWhite.withOpacity(0.16);
  return model;
}

std::string PermissionGuideViewModel::css() const {
  // Borders of 0.75 points drawn inside their shapes: GTK draws a border inside the box already.
  return fmt::format(
      ".permission-guide {{ background-color: {panel}; border: 0.75px solid {panelBorder}; border-radius: 14px; }}\n"
      ".permission-guide-instruction {{ color: {instruction}; }}\n"
      ".permission-guide-close {{ background: {circle}; border: none; box-shadow: none; border-radius: 13px;"
      " min-width: 26px; min-height: 26px; padding: 0; color: {close}; }}\n"
      ".permission-guide-close image {{ -gtk-icon-size: 14px; color: {close}; }}\n"
      ".permission-guide-row {{ background-color: {row}; border: 0.75px solid {rowBorder}; border-radius: 8px; }}\n"
      ".permission-guide-icon {{ border-radius: 6px; }}\n"
      ".permission-guide-name {{ color: {name}; font-size: 13px; }}\n",
      fmt::arg("panel", panelBackground.css()), fmt::arg("panelBorder", panelBorder.css()),
      fmt::arg("instruction", instructionText.css()), fmt::arg("circle", closeCircle.css()),
      fmt::arg("close", closeSymbol.css()), fmt::arg("row", rowBackground.css()),
      fmt::arg("rowBorder", rowBorder.css()), fmt::arg("name", applicationNameText.css()));
}

double permissionGuideInstructionPointSize(double naturalWidth, double availableWidth) {
  if (!(naturalWidth > availableWidth) || !(availableWidth > 0)) return kInstructionPointSize;
  return std::max(kInstructionPointSize * availableWidth / naturalWidth, kInstructionPointSize * kInstructionMinimumScale);
}

}  // namespace wayfern
