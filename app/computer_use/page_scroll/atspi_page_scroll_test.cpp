// End to end on a display of the test's own (Xvfb + openbox + the accessibility bus): one page down the
// desktop target program's long list over AT-SPI, proven by its scroll bar read back.
#include <gtest/gtest.h>

#include "app/computer_use/accessibility_reader/atspi_reader_fixture.hpp"
#include "app/computer_use/page_scroll/resolved_page_scroll.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using AtspiPageScrollTest = AtspiReaderFixture;
using Direction = ComputerAccessibilityPageScrollDirection;

TEST_F(AtspiPageScrollTest, APageDownMovesTheListAndTheBarReadsItBack) {
  MacOSComputerSteadyPause pause;
  const MacOSComputerAccessibilityPageScrolling scrolling({}, pause);
  const auto area = find("AXScrollArea");
  ASSERT_TRUE(area) << "the list's scroll area is not in the tree";
  const auto plain = reader(false);
  const auto directions = scrolling.availableDirections(*area, plain);
  ASSERT_TRUE(directions);
  EXPECT_EQ(std::ranges::count(*directions, Direction::down), 1) << "the long list pages down";

  const auto bar = scrolling.scrollBarElement(Direction::down, *area, plain);
  ASSERT_TRUE(bar && *bar) << "no vertical scroll bar";
  const auto before = MacOSComputerScrollPosition::read(**bar, plain);
  ASSERT_TRUE(before && *before);
  EXPECT_EQ((*before)->value, 0);
  // At the top, up is the boundary: nothing is performed.
  const auto upward = scrolling.resolve(Direction::up, *area, *bar, plain);
  ASSERT_TRUE(upward && !upward->empty());
  const auto atTop = scrolling.perform(*upward, Direction::up, plain);
  ASSERT_TRUE(atTop);
  EXPECT_EQ(atTop->outcome, ComputerAccessibilityScrollOutcome::atBoundary);

  const auto candidates = scrolling.resolve(Direction::down, *area, *bar, plain);
  ASSERT_TRUE(candidates && !candidates->empty());
  const auto paged = scrolling.perform(*candidates, Direction::down, reader(false));
  ASSERT_TRUE(paged) << foundation::caseName(paged.error().kind) << " "
                     << (paged.error().inspection ? foundation::writeJson(paged.error().inspection->jsonValue()).value_or("?")
                                                  : std::string());
  EXPECT_EQ(paged->outcome, ComputerAccessibilityScrollOutcome::moved);
  const auto after = MacOSComputerScrollPosition::read(**bar, reader(false));
  ASSERT_TRUE(after && *after);
  EXPECT_GT((*after)->value, 0) << "the list moved down";
  EXPECT_NEAR(paged->position.value_or(-1), (*after)->value, 0.01) << "the outcome is the settled position";
}

}  // namespace
}  // namespace wayfern
