#include "app/shared_ui/style/gtk_system_colors.hpp"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include "app/shared_ui/style/wayfern_palette.hpp"

namespace wayfern {
namespace {

class GtkSystemColorsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check()) << "no display: run under xvfb-run"; }
  void TearDown() override {
    setPreferDark(false);
    gtk_settings_reset_property(gtk_settings_get_default(), "gtk-theme-name");
  }

  static void setPreferDark(bool dark) {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
  }
  static double luminance(SrgbColor c) { return 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue; }
};

TEST_F(GtkSystemColorsTest, SchemeFollowsTheDarkPreference) {
  setPreferDark(false);
  EXPECT_EQ(GtkSystemColors::currentColorScheme(), ColorScheme::light);
  setPreferDark(true);
  EXPECT_EQ(GtkSystemColors::currentColorScheme(), ColorScheme::dark);
  setPreferDark(false);
  g_object_set(gtk_settings_get_default(), "gtk-theme-name", "Adwaita-dark", nullptr);
  EXPECT_EQ(GtkSystemColors::currentColorScheme(), ColorScheme::dark);
}

TEST_F(GtkSystemColorsTest, ThemeColoursFollowTheScheme) {
  setPreferDark(false);
  SrgbColor lightWindow = GtkSystemColors::resolve(SystemColorName::windowBackground);
  SrgbColor lightLabel = GtkSystemColors::resolve(SystemColorName::label);
  setPreferDark(true);
  SrgbColor darkWindow = GtkSystemColors::resolve(SystemColorName::windowBackground);
  SrgbColor darkLabel = GtkSystemColors::resolve(SystemColorName::label);
  EXPECT_GT(luminance(lightWindow), 0.7);
  EXPECT_LT(luminance(lightLabel), 0.3);
  EXPECT_LT(luminance(darkWindow), 0.3);
  EXPECT_GT(luminance(darkLabel), 0.7);
}

TEST_F(GtkSystemColorsTest, EverySystemColourComesFromTheTheme) {
  using enum SystemColorName;
  for (auto name : {accent, label, secondaryLabel, windowBackground, controlBackground, separator, quaternaryLabel,
                    underPageBackground}) {
    SystemColorSource source = systemColorSource(name);
    GdkRGBA rgba;
    GtkWidget* probe = g_object_ref_sink(gtk_label_new(nullptr));
    bool defined =
        gtk_style_context_lookup_color(gtk_widget_get_style_context(probe), source.themeColor, &rgba) ||
        gtk_style_context_lookup_color(gtk_widget_get_style_context(probe), source.fallbackThemeColor, &rgba);
    g_object_unref(probe);
    EXPECT_TRUE(defined) << source.themeColor;
    EXPECT_NEAR(GtkSystemColors::resolve(name).alpha, rgba.alpha * source.opacity, 1e-6) << source.themeColor;
  }
  // Label shades keep the label's hue and only lose opacity.
  SrgbColor labelColor = GtkSystemColors::resolve(SystemColorName::label);
  SrgbColor secondary = GtkSystemColors::resolve(SystemColorName::secondaryLabel);
  EXPECT_EQ(secondary.red, labelColor.red);
  EXPECT_LT(secondary.alpha, labelColor.alpha);
}

TEST_F(GtkSystemColorsTest, ResolvesPaletteColoursWithTheirOpacity) {
  setPreferDark(false);
  WayfernPalette light(ColorScheme::light);
  SrgbColor window = GtkSystemColors::resolve(SystemColorName::windowBackground);
  EXPECT_EQ(GtkSystemColors::resolve(light.cardSurface), window.withOpacity(0.18));
  EXPECT_EQ(GtkSystemColors::resolve(light.secondaryText), SrgbColor::grey(0.502));
}

}  // namespace
}  // namespace wayfern
