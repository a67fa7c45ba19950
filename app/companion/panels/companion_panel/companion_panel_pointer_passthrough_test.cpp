#include "app/companion/panels/companion_panel/companion_panel_pointer_passthrough.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using Mode = CompanionPresentationMode;
constexpr CompanionPanelShadowInsets kInsets{16, 24, 28, 16};

TEST(CompanionPanelPointerPassthrough, HostingViewHitsNothingInTheMarginsOfAnAttachedPanel) {
  const GeometryRect bounds{0, 0, 440, 700};
  const struct {
    const char* name;
    GeometryRect bounds;
    bool flipped;
    GeometryPoint point;
    Mode mode;
    bool hits;
  } cases[] = {
      {"10 inside the left edge", bounds, false, {10, 350}, Mode::desktopAttachment, false},
      {"20 inside the left edge", bounds, false, {20, 350}, Mode::desktopAttachment, true},
      {"tile margin", bounds, false, {10, 350}, Mode::fullscreenTile, true},
      {"narrower than both insets", {0, 0, 30, 700}, false, {20, 350}, Mode::desktopAttachment, false},
      // 20 points above the bottom edge lies in the 28-point bottom margin, however y runs.
      {"unflipped bottom margin", bounds, false, {200, 20}, Mode::desktopAttachment, false},
      {"flipped bottom margin", bounds, true, {200, 680}, Mode::desktopAttachment, false},
      {"flipped 20 below the top edge", bounds, true, {200, 20}, Mode::desktopAttachment, true},
      {"offset bounds", {50, 50, 440, 700}, false, {60, 400}, Mode::desktopAttachment, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(companionHostingViewHits(c.bounds, c.flipped, c.point, kInsets, c.mode), c.hits) << c.name;
  }
}

TEST(CompanionPanelPointerPassthrough, InputRegionIsTheBodyInTheWindowsTopLeftPixels) {
  const AppKitGlobalRect frame{{100, 100, 440, 700}};
  const struct {
    const char* name;
    AppKitGlobalRect window;
    AppKitGlobalRect reference;
    Mode mode;
    std::optional<GeometryRect> region;
  } cases[] = {
      {"whole panel on its display", frame, frame, Mode::desktopAttachment, GeometryRect{16, 16, 400, 656}},
      {"tile takes the pointer everywhere", frame, frame, Mode::fullscreenTile, GeometryRect{0, 0, 440, 700}},
      // The window shows the right 200 points of a panel hanging over the display's left edge.
      {"clipped at the display's left edge", {{340, 100, 200, 700}}, frame, Mode::desktopAttachment,
       GeometryRect{0, 16, 176, 656}},
      {"only the right margin shown", {{520, 100, 20, 700}}, frame, Mode::desktopAttachment, std::nullopt},
      {"too small for a body", {{0, 0, 30, 30}}, {{0, 0, 30, 30}}, Mode::desktopAttachment, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(companionPanelInputRegionOf(c.window, c.reference, kInsets, c.mode), c.region) << c.name;
  }
}

}  // namespace
}  // namespace wayfern
