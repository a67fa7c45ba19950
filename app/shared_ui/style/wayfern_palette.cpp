#include "app/shared_ui/style/wayfern_palette.hpp"

namespace wayfern {
namespace {

constexpr SrgbColor paletteDarkPrimaryText = SrgbColor::bytes(240, 241, 236);
constexpr SrgbColor paletteDarkSurface = SrgbColor::grey(30 / 255.0);

SystemColor paletteSystem(SystemColorName name, double opacity = 1) { return {name, opacity}; }

}  // namespace

WayfernPalette::WayfernPalette(ColorScheme colorScheme) {
  using enum SystemColorName;
  switch (colorScheme) {
    case ColorScheme::light:
      brandForeground = paletteSystem(accent);
      primaryText = paletteSystem(label);
      secondaryText = SrgbColor::grey(0.502);
      tertiaryText = SrgbColor::grey(0.702);
      inverseText = SrgbColor::grey(1);
      modalSurface = paletteSystem(windowBackground);
      cardSurface = paletteSystem(windowBackground, 0.18);
      cardBorder = SrgbColor::grey(0, 0.05);
      controlFill = SrgbColor::grey(0.949);
      neutralActionFill = SrgbColor::grey(0);
      return;
    case ColorScheme::dark:
      brandForeground = SrgbColor::bytes(166, 184, 255);
      primaryText = paletteDarkPrimaryText;
      secondaryText = SrgbColor::bytes(190, 191, 184);
      tertiaryText = SrgbColor::bytes(152, 153, 145);
      inverseText = paletteDarkSurface;
      modalSurface = SrgbColor::grey(50 / 255.0);
      cardSurface = paletteDarkSurface.withOpacity(0.78);
      cardBorder = SrgbColor::grey(1, 0.12);
      controlFill = SrgbColor::bytes(58, 58, 60);
      neutralActionFill = paletteDarkPrimaryText;
      return;
    case ColorScheme::other:
      brandForeground = paletteSystem(accent);
      primaryText = paletteSystem(label);
      secondaryText = paletteSystem(secondaryLabel);
      tertiaryText = paletteSystem(secondaryLabel, 0.72);
      inverseText = paletteSystem(windowBackground);
      modalSurface = paletteSystem(windowBackground);
      cardSurface = paletteSystem(controlBackground);
      cardBorder = paletteSystem(separator);
      controlFill = paletteSystem(quaternaryLabel);
      neutralActionFill = paletteSystem(label);
      return;
  }
}

WayfernColor conversationSurface(ColorScheme colorScheme) {
  switch (colorScheme) {
    case ColorScheme::light:
      return SrgbColor::grey(1);
    case ColorScheme::dark:
      return paletteDarkSurface;
    case ColorScheme::other:
      break;
  }
  return paletteSystem(SystemColorName::underPageBackground);
}

}  // namespace wayfern
