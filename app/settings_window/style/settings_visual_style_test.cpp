#include "app/settings_window/style/settings_visual_style.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "app/shared_ui/style/wayfern_palette.hpp"

namespace wayfern {
namespace {

SrgbColor paletteGrey(int level, double opacity = 1) { return SrgbColor::grey(level / 255.0, opacity); }

std::vector<WayfernColor> paletteFields(const SettingsVisualStyle& style) {
  return {style.canvas,      style.sidebarSurface, style.selectedNavigationSurface, style.cardSurface,
          style.cardBorder,  style.controlFill,    style.primaryText,               style.titleText,
          style.secondaryText, style.tertiaryText};
}

TEST(SettingsVisualStyleTest, EachSchemeGivesItsTenColoursInOrder) {
  const SrgbColor white = paletteGrey(255), black = paletteGrey(0);
  const auto system = [](SystemColorName name, double opacity = 1) { return WayfernColor(SystemColor{name, opacity}); };
  struct Case {
    ColorScheme scheme;
    std::vector<WayfernColor> expected;
  };
  const std::vector<Case> cases{
      {ColorScheme::light,
       {white, paletteGrey(247), paletteGrey(235), white, black.withOpacity(0.05), paletteGrey(242), black,
        paletteGrey(13, 0.96), paletteGrey(128), paletteGrey(179)}},
      {ColorScheme::dark,
       {paletteGrey(30), system(SystemColorName::underPageBackground), white.withOpacity(0.1), paletteGrey(13),
        white.withOpacity(0.1), paletteGrey(38), white, white.withOpacity(0.96), white.withOpacity(0.5),
        white.withOpacity(0.34)}},
      {ColorScheme::other,
       {system(SystemColorName::windowBackground), system(SystemColorName::underPageBackground),
        system(SystemColorName::selectedContentBackground), system(SystemColorName::windowBackground),
        system(SystemColorName::separator), system(SystemColorName::controlBackground), system(SystemColorName::label),
        system(SystemColorName::label), system(SystemColorName::secondaryLabel),
        system(SystemColorName::secondaryLabel, 0.68)}},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(paletteFields(SettingsVisualStyle(testCase.scheme)), testCase.expected)
        << "scheme " << static_cast<int>(testCase.scheme);
  }
}

TEST(SettingsVisualStyleTest, TheDarkCanvasIsTheConversationSurfaceAndCardsSitDarkerThanIt) {
  const SettingsVisualStyle dark(ColorScheme::dark);
  EXPECT_EQ(dark.canvas, conversationSurface(ColorScheme::dark));
  EXPECT_LT(std::get<SrgbColor>(dark.cardSurface).red, std::get<SrgbColor>(dark.canvas).red);
}

TEST(SettingsVisualStyleTest, AnotherSchemeUsesOnlySystemColours) {
  for (const auto& colour : paletteFields(SettingsVisualStyle(ColorScheme::other))) {
    EXPECT_TRUE(std::holds_alternative<SystemColor>(colour));
  }
}

}  // namespace
}  // namespace wayfern
