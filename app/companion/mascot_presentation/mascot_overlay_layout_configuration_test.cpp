#include "app/companion/mascot_presentation/mascot_overlay_layout_configuration.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace wayfern {
namespace mascot_overlay_layout_configuration_test {

using Error = MascotOverlayLayoutConfigurationError;
using Field = MascotOverlayLayoutConfigurationField;

TEST(MascotOverlayLayoutConfiguration, DerivesTheNarrowestTargetWithoutRounding) {
  const auto configuration = MascotOverlayLayoutConfiguration::create(kMascotOverlayApplicationLayoutDimensions);
  ASSERT_TRUE(configuration.has_value());
  EXPECT_EQ(configuration->minimumTargetWindowWidth(), 276.9230769230769);
}

TEST(MascotOverlayLayoutConfiguration, ReportsTheFirstUnusableFieldInOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::function<void(MascotOverlayLayoutDimensions&)> change;
    Error error;
  };
  const Case cases[] = {
      {"asset width infinite", [&](auto& d) { d.assetSize.width = infinity; },
       Error::nonFinite{Field::assetWidth, infinity}},
      {"asset height zero", [](auto& d) { d.assetSize.height = 0; }, Error::nonPositive{Field::assetHeight, 0}},
      {"preferred width negative", [](auto& d) { d.preferredWidth = -1; },
       Error::nonPositive{Field::preferredWidth, -1}},
      {"top-edge asset height zero", [](auto& d) { d.topEdgeAssetSize.height = 0; },
       Error::nonPositive{Field::topEdgeAssetHeight, 0}},
      {"top-edge overlap negative", [](auto& d) { d.topEdgeOverlap = -0.5; },
       Error::negative{Field::topEdgeOverlap, -0.5}},
      {"top-edge overlap zero is fine, right inset negative",
       [](auto& d) {
         d.topEdgeOverlap = 0;
         d.rightInset = -1;
       },
       Error::negative{Field::rightInset, -1}},
      {"ratio zero", [](auto& d) { d.maximumTargetWidthRatio = 0; }, Error::maximumTargetWidthRatioOutOfRange{0}},
      {"ratio above one", [](auto& d) { d.maximumTargetWidthRatio = 1.5; },
       Error::maximumTargetWidthRatioOutOfRange{1.5}},
      {"ratio infinite", [&](auto& d) { d.maximumTargetWidthRatio = infinity; },
       Error::nonFinite{Field::maximumTargetWidthRatio, infinity}},
      {"shadow padding infinite", [&](auto& d) { d.shadowPadding = infinity; },
       Error::nonFinite{Field::shadowPadding, infinity}},
      {"the first of two",
       [](auto& d) {
         d.edgeOverlap = -2;
         d.minimumWidth = 0;
       },
       Error::nonPositive{Field::minimumWidth, 0}},
      {"minimum above preferred", [](auto& d) { d.minimumWidth = 50; }, Error::minimumWidthExceedsPreferred{50, 44}},
      {"top-constrained minimum above preferred", [](auto& d) { d.topConstrainedMinimumWidth = 45; },
       Error::topConstrainedMinimumWidthExceedsPreferred{45, 44}},
      {"narrowest target overflows",
       [](auto& d) {
         d.preferredWidth = 1e308;
         d.minimumWidth = 1e308;
         d.maximumTargetWidthRatio = 1e-10;
       },
       Error::minimumTargetWindowWidthNotFinite{1e308, 1e-10}},
  };
  for (const Case& c : cases) {
    MascotOverlayLayoutDimensions dimensions = kMascotOverlayApplicationLayoutDimensions;
    c.change(dimensions);
    const auto configuration = MascotOverlayLayoutConfiguration::create(dimensions);
    ASSERT_FALSE(configuration.has_value()) << c.name;
    EXPECT_EQ(configuration.error(), c.error) << c.name;
  }
  MascotOverlayLayoutDimensions notANumber = kMascotOverlayApplicationLayoutDimensions;
  notANumber.maximumTargetWidthRatio = nan;
  const auto refused = MascotOverlayLayoutConfiguration::create(notANumber);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(std::holds_alternative<Error::nonFinite>(refused.error().value));
}

TEST(MascotOverlayLayoutConfiguration, AcceptsMinimumsEqualToThePreferredWidth) {
  MascotOverlayLayoutDimensions dimensions = kMascotOverlayApplicationLayoutDimensions;
  dimensions.minimumWidth = 44;
  dimensions.topConstrainedMinimumWidth = 44;
  EXPECT_TRUE(MascotOverlayLayoutConfiguration::create(dimensions).has_value());
}

}  // namespace mascot_overlay_layout_configuration_test
}  // namespace wayfern
