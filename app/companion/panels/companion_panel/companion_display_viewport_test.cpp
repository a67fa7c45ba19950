#include "app/companion/panels/companion_panel/companion_display_viewport.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

TEST(CompanionDisplayViewport, HostedContentKeepsItsLogicalPlaceInsideTheVisiblePart) {
  const GeometryRect display{0, 0, 1280, 1024};
  const struct {
    const char* name;
    GeometryRect logical;
    GeometryRect hosted;
  } cases[] = {
      {"wholly on the display", {100, 100, 430, 744}, {0, 0, 430, 744}},
      {"40 over the left edge", {-40, 100, 430, 744}, {-40, 0, 430, 744}},
      {"over the bottom edge", {100, -60, 430, 744}, {0, -60, 430, 744}},
      {"over the right edge only", {1000, 100, 430, 744}, {0, 0, 430, 744}},
      {"wholly off the display", {2000, 100, 430, 744}, {0, 0, 430, 744}},
      {"touching the display's edge", {1280, 100, 430, 744}, {0, 0, 430, 744}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hostedContentFrameOf({c.logical, display}), c.hosted) << c.name;
  }
}

}  // namespace
}  // namespace wayfern
