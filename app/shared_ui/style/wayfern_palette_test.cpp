#include "app/shared_ui/style/wayfern_palette.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/shared_ui/style/figma_conversation_colors.hpp"

namespace wayfern {
namespace {

using enum SystemColorName;

SystemColor sys(SystemColorName name, double opacity = 1) { return {name, opacity}; }

// The 8-bit hexadecimal form the design gives for each fixed value.
std::string hexOf(const WayfernColor& color) {
  const auto& c = std::get<SrgbColor>(color);
  auto byte = [](double v) { return static_cast<int>(std::lround(v * 255)); };
  char text[16];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", byte(c.red), byte(c.green), byte(c.blue));
  return text;
}

struct PaletteRow {
  const char* field;
  WayfernColor WayfernPalette::*member;
  WayfernColor light;
  WayfernColor dark;
  WayfernColor other;
};

TEST(WayfernPalette, EachFieldTakesItsValuePerScheme) {
  const std::vector<PaletteRow> rows = {
      {"brandForeground", &WayfernPalette::brandForeground, sys(accent), SrgbColor::bytes(166, 184, 255), sys(accent)},
      {"primaryText", &WayfernPalette::primaryText, sys(label), SrgbColor::bytes(240, 241, 236), sys(label)},
      {"secondaryText", &WayfernPalette::secondaryText, SrgbColor::grey(0.502), SrgbColor::bytes(190, 191, 184),
       sys(secondaryLabel)},
      {"tertiaryText", &WayfernPalette::tertiaryText, SrgbColor::grey(0.702), SrgbColor::bytes(152, 153, 145),
       sys(secondaryLabel, 0.72)},
      {"inverseText", &WayfernPalette::inverseText, SrgbColor::grey(1), SrgbColor::grey(30 / 255.0),
       sys(windowBackground)},
      {"modalSurface", &WayfernPalette::modalSurface, sys(windowBackground), SrgbColor::grey(50 / 255.0),
       sys(windowBackground)},
      {"cardSurface", &WayfernPalette::cardSurface, sys(windowBackground, 0.18), SrgbColor::grey(30 / 255.0, 0.78),
       sys(controlBackground)},
      {"cardBorder", &WayfernPalette::cardBorder, SrgbColor::grey(0, 0.05), SrgbColor::grey(1, 0.12), sys(separator)},
      {"controlFill", &WayfernPalette::controlFill, SrgbColor::grey(0.949), SrgbColor::bytes(58, 58, 60),
       sys(quaternaryLabel)},
      {"neutralActionFill", &WayfernPalette::neutralActionFill, SrgbColor::grey(0), SrgbColor::bytes(240, 241, 236),
       sys(label)},
  };
  const WayfernPalette light(ColorScheme::light), dark(ColorScheme::dark), other(ColorScheme::other);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.field);
    EXPECT_EQ(light.*row.member, row.light);
    EXPECT_EQ(dark.*row.member, row.dark);
    EXPECT_EQ(other.*row.member, row.other);
  }
}

TEST(WayfernPalette, DarkValuesMatchTheirHexForms) {
  const WayfernPalette dark(ColorScheme::dark);
  EXPECT_EQ(hexOf(dark.brandForeground), "#A6B8FF");
  EXPECT_EQ(hexOf(dark.secondaryText), "#BEBFB8");
  EXPECT_EQ(hexOf(dark.tertiaryText), "#989991");
  EXPECT_EQ(hexOf(dark.controlFill), "#3A3A3C");
  EXPECT_EQ(hexOf(WayfernPalette(ColorScheme::light).secondaryText), "#808080");
  EXPECT_EQ(hexOf(WayfernPalette(ColorScheme::light).tertiaryText), "#B3B3B3");
  EXPECT_EQ(hexOf(WayfernPalette(ColorScheme::light).controlFill), "#F2F2F2");
}

TEST(WayfernPalette, DarkInverseTextIsTheDarkSurfaceAndActionFillIsPrimaryText) {
  const WayfernPalette dark(ColorScheme::dark);
  EXPECT_EQ(dark.inverseText, conversationSurface(ColorScheme::dark));
  EXPECT_EQ(hexOf(dark.inverseText), "#1E1E1E");
  EXPECT_EQ(dark.neutralActionFill, dark.primaryText);
  EXPECT_EQ(hexOf(dark.primaryText), "#F0F1EC");
}

TEST(WayfernPalette, AnotherSchemeYieldsOnlySystemColours) {
  const WayfernPalette other(ColorScheme::other);
  for (const WayfernColor* field :
       {&other.brandForeground, &other.primaryText, &other.secondaryText, &other.tertiaryText, &other.inverseText,
        &other.modalSurface, &other.cardSurface, &other.cardBorder, &other.controlFill, &other.neutralActionFill}) {
    EXPECT_TRUE(std::holds_alternative<SystemColor>(*field));
  }
  EXPECT_EQ(conversationSurface(ColorScheme::other), WayfernColor{sys(underPageBackground)});
}

TEST(WayfernPalette, ConversationSurfaceIsWhiteInLightAndOpaqueGreyInDark) {
  EXPECT_EQ(conversationSurface(ColorScheme::light), WayfernColor{SrgbColor::grey(1)});
  EXPECT_EQ(conversationSurface(ColorScheme::dark), WayfernColor{SrgbColor::grey(30 / 255.0, 1)});
}

TEST(WayfernFixedColors, MatchTheirHexForms) {
  EXPECT_EQ(hexOf(WayfernFixedColors::brandBlue), "#4662F6");
  EXPECT_EQ(hexOf(WayfernFixedColors::mint), "#B4EFCD");
  EXPECT_EQ(hexOf(WayfernFixedColors::sky), "#C7E7FA");
  EXPECT_EQ(hexOf(WayfernFixedColors::lavender), "#EFEDF9");
  for (auto color : {WayfernFixedColors::brandBlue, WayfernFixedColors::mint, WayfernFixedColors::sky,
                     WayfernFixedColors::lavender}) {
    EXPECT_EQ(color.alpha, 1);
  }
}

struct NamedRow {
  NamedColorSet set;
  SrgbColor light;
  SrgbColor dark;
};

TEST(FigmaConversationColors, EachSetMatchesItsName) {
  const SrgbColor black{0, 0, 0}, white{1, 1, 1};
  const SrgbColor red = FigmaConversationColors::red;
  const SrgbColor blue = FigmaConversationColors::blue;
  const std::vector<NamedRow> rows = {
      {FigmaConversationColors::black100White100, black, white},
      {FigmaConversationColors::black90White90, black.withOpacity(0.9), white.withOpacity(0.9)},
      {FigmaConversationColors::black72White72, black.withOpacity(0.72), white.withOpacity(0.72)},
      {FigmaConversationColors::black56White56, black.withOpacity(0.56), white.withOpacity(0.56)},
      {FigmaConversationColors::black40White40, black.withOpacity(0.4), white.withOpacity(0.4)},
      {FigmaConversationColors::black8White8, black.withOpacity(0.08), white.withOpacity(0.08)},
      {FigmaConversationColors::black5White5, black.withOpacity(0.05), white.withOpacity(0.05)},
      {FigmaConversationColors::black3White3, black.withOpacity(0.03), white.withOpacity(0.03)},
      {FigmaConversationColors::red100, red, red},
      {FigmaConversationColors::black10Black10, black.withOpacity(0.1), black.withOpacity(0.1)},
      {FigmaConversationColors::white100Black100, white, black},
      {FigmaConversationColors::white100White10, white, white.withOpacity(0.1)},
      {FigmaConversationColors::blue15Blue10, blue.withOpacity(0.15), blue.withOpacity(0.1)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.set.assetName);
    EXPECT_EQ(row.set.forScheme(ColorScheme::light), row.light);
    EXPECT_EQ(row.set.forScheme(ColorScheme::dark), row.dark);
    EXPECT_EQ(row.set.forScheme(ColorScheme::other), row.light);
  }
  EXPECT_EQ(red.alpha, 1);
  EXPECT_GT(red.red, red.green + 0.4);
  EXPECT_GT(blue.blue, blue.red + 0.4);
  EXPECT_EQ(FigmaConversationColors::white100White10.assetName, "FigmaConversationColors/白100-白10");
}

}  // namespace
}  // namespace wayfern
