#include "app/companion/panels/companion_panel/companion_panel_chrome_layout.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using Mode = CompanionPresentationMode;
const MacOSCompanionPanelVisualMetrics& metrics = MacOSCompanionPanelVisualMetrics::standard();

TEST(CompanionPanelChromeLayout, BodySitsInsideTheMarginsWhenAttachedAndFillsTheTile) {
  const struct {
    const char* name;
    double width, height;
    Mode mode;
    GeometryRect body;
    double radius, opacity;
  } cases[] = {
      {"attached", 430, 744, Mode::desktopAttachment, {16, 16, 390, 700}, 12, 1},
      {"smaller than the margins", 30, 30, Mode::desktopAttachment, {16, 16, 0, 0}, 12, 1},
      {"tile", 430, 744, Mode::fullscreenTile, {0, 0, 430, 744}, 0, 0},
  };
  for (const auto& c : cases) {
    const auto layout = companionPanelChromeLayout(c.width, c.height, c.mode, false, metrics);
    EXPECT_EQ(layout.body, c.body) << c.name;
    EXPECT_EQ(layout.bodyCornerRadius, c.radius) << c.name;
    EXPECT_EQ(layout.shadowOpacity, c.opacity) << c.name;
    EXPECT_EQ(layout.borderOpacity, c.opacity) << c.name;
    EXPECT_EQ(layout.shadowCornerRadius, 12) << c.name << ": the shadow card keeps its radius in both modes";
  }
}

TEST(CompanionPanelChromeLayout, TargetActivityChangesOnlyTheShadows) {
  const auto inactive = companionPanelChromeLayout(430, 744, Mode::desktopAttachment, false, metrics);
  const auto active = companionPanelChromeLayout(430, 744, Mode::desktopAttachment, true, metrics);
  EXPECT_EQ(active.outerShadow, (CompanionPanelDropShadow{0.34, 12, 5}));
  EXPECT_EQ(active.contactShadow, (CompanionPanelDropShadow{0.16, 2.5, 1}));
  EXPECT_EQ(inactive.outerShadow, (CompanionPanelDropShadow{0.25, 10, 4}));
  EXPECT_EQ(inactive.contactShadow, (CompanionPanelDropShadow{0.12, 2, 1}));
  auto withInactiveShadows = active;
  withInactiveShadows.outerShadow = inactive.outerShadow;
  withInactiveShadows.contactShadow = inactive.contactShadow;
  EXPECT_EQ(withInactiveShadows, inactive);
}

TEST(CompanionPanelChromeLayout, NoShadowFallsIntoTheLeftMarginBesideTheBody) {
  const auto layout = companionPanelChromeLayout(430, 744, Mode::desktopAttachment, true, metrics);
  EXPECT_EQ(layout.shadowFreeStrip, (GeometryRect{0, 16, 16, 700}));
  EXPECT_EQ(companionPanelChromeLayout(20, 20, Mode::desktopAttachment, true, metrics).shadowFreeStrip,
            (GeometryRect{0, 16, 16, 0}));
}

TEST(CompanionPanelVisualMetrics, StandardValuesAndThePassThroughInsetsTheyGive) {
  EXPECT_EQ(metrics, (MacOSCompanionPanelVisualMetrics{16, 24, 28, 16, 12, 42, 1}));
  EXPECT_EQ(passthroughInsetsOf(metrics), (CompanionPanelShadowInsets{16, 24, 28, 16}));
}

}  // namespace
}  // namespace wayfern
