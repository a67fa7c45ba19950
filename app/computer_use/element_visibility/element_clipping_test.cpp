#include "app/computer_use/element_visibility/element_clipping.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using platform::DesktopRect;

// A list's scroll area from y 300 to 474, x 400 to 840.
constexpr DesktopRect kArea{400, 300, 440, 174};

struct ClippingCase {
  const char* name;
  DesktopRect element;
  bool scrollsHorizontally;
  bool scrollsVertically;
  std::optional<DesktopRect> visiblePart;
};

class ElementClippingTest : public ::testing::TestWithParam<ClippingCase> {};

TEST_P(ElementClippingTest, TellsWhetherTheAreaMustScrollAndWhatOfTheElementShows) {
  const auto& given = GetParam();
  const auto clipping = MacOSComputerElementClipping::of(given.element, kArea);
  EXPECT_EQ(clipping.scrollsHorizontally, given.scrollsHorizontally);
  EXPECT_EQ(clipping.scrollsVertically, given.scrollsVertically);
  EXPECT_EQ(clipping.visiblePart, given.visiblePart);
  EXPECT_EQ(clipping.shows(), !given.scrollsHorizontally && !given.scrollsVertically);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ElementClippingTest,
    ::testing::Values(
        ClippingCase{"wholly_inside", {404, 320, 432, 21}, false, false, DesktopRect{404, 320, 432, 21}},
        ClippingCase{"flush_with_the_bottom_edge", {404, 453, 432, 21}, false, false, DesktopRect{404, 453, 432, 21}},
        // Its centre (473.5) lies inside, half of it does not.
        ClippingCase{"cut_by_the_bottom_edge", {404, 463, 432, 21}, false, true, DesktopRect{404, 463, 432, 11}},
        ClippingCase{"cut_by_the_top_edge", {404, 290, 432, 21}, false, true, DesktopRect{404, 300, 432, 11}},
        ClippingCase{"cut_by_the_right_edge", {800, 320, 80, 21}, true, false, DesktopRect{800, 320, 40, 21}},
        ClippingCase{"scrolled_away_below", {404, 600, 432, 21}, false, true, std::nullopt},
        ClippingCase{"touching_the_bottom_edge_from_outside", {404, 474, 432, 21}, false, true, std::nullopt},
        // Taller than the area: its centre inside is as far as the area can show it.
        ClippingCase{"taller_than_the_area_across_its_middle", {404, 250, 432, 300}, false, false, DesktopRect{404, 300, 432, 174}},
        ClippingCase{"taller_than_the_area_with_its_centre_below", {404, 350, 432, 300}, false, true, DesktopRect{404, 350, 432, 124}}),
    [](const auto& parameter) { return std::string(parameter.param.name); });

}  // namespace
}  // namespace wayfern
