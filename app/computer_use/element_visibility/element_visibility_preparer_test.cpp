#include "app/computer_use/element_visibility/element_visibility_preparer.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/element_visibility/reveal_world_fixture.hpp"

namespace wayfern {
namespace {

using platform::DesktopRect;
using Prepared = InspectResult<std::optional<DesktopRect>>;

// A window with a scroll area showing y 100 to 400 of a 1300-point content that starts at its top.
class ElementVisibilityPreparerTest : public RevealWorldFixture {
 protected:
  ElementVisibilityPreparerTest() {
    area = add("AXScrollArea", window, {0, 100, 400, 300});
    content = add("AXGroup", area, {0, 100, 400, 1300});
  }
  Element row(double y, std::string_view role = "AXStaticText") { return add(role, content, {0, y, 400, 20}); }
  Prepared prepare(const Element& target) { return preparer.prepare(target, plainReader()); }
  void scrollsContentOn(const Element& target, std::string_view action, double dy) {
    accessibility.setActionEffect(target, action, [this, dy] {
      moveTree(content, 0, dy);
      return platform::AccessibilityResult<void>();
    });
  }
  // ScrollTo listed, as AT-SPI lists it on every component, and answered as GTK answers it.
  void scrollToCannotComplete(const Element& target) {
    accessibility.setActions(target, {"AXScrollToVisible"});
    accessibility.setActionEffect(target, "AXScrollToVisible",
                                  [] { return platform::AccessibilityResult<void>(std::unexpected(Error::cannotComplete)); });
  }

  Element area;
  Element content;
  MacOSComputerElementVisibilityPreparer preparer{own, pause};
};

TEST_F(ElementVisibilityPreparerTest, AnElementThatShowsIsReturnedUntouched) {
  const auto shown = row(380);  // wholly inside, its bottom on the area's
  const auto prepared = prepare(shown);
  ASSERT_TRUE(prepared) << ::testing::PrintToString(prepared.error());
  EXPECT_EQ(*prepared, (DesktopRect{0, 380, 400, 20}));
  EXPECT_EQ(writes(), 0U);
  EXPECT_EQ(accessibility.callCount(Call::performAction), 0U);
}

TEST_F(ElementVisibilityPreparerTest, ScrollsByTheElementsOwnAction) {
  const auto hidden = row(700);
  accessibility.setActions(hidden, {"AXPress", "AXScrollToVisible"});
  scrollsContentOn(hidden, "AXScrollToVisible", -460);
  EXPECT_EQ(prepare(hidden), Prepared(DesktopRect{0, 240, 400, 20}));
  EXPECT_EQ(writes(), 0U) << "the scroll area follows the action on its own";
}

TEST_F(ElementVisibilityPreparerTest, ScrollsByTheCellsSettableAttribute) {
  const auto cell = row(700, "AXCell");
  accessibility.setAttribute(cell, "AXScrollToVisible", Value::boolean(false), true);
  accessibility.setWriteEffect(cell, "AXScrollToVisible", [this](const Value& written) {
    EXPECT_EQ(written, Value::boolean(true));
    moveTree(content, 0, -500);
    return platform::AccessibilityResult<void>();
  });
  EXPECT_EQ(prepare(cell), Prepared(DesktopRect{0, 200, 400, 20}));
}

// The element, its content and its scroll area each list ScrollTo; none carries it out (it fails, or
// it answers and nothing moves), so the scroll bar moves the element's centre to the area's, and the
// element is read again until the move shows.
struct FallThroughCase {
  const char* name;
  bool answersWithoutMoving;
  std::chrono::milliseconds barDelay;
  std::size_t scrollTos;
  std::size_t pauses;  // of 0.1 s: for an answered ScrollTo's move (0.5 s), then for the bar's
};
void PrintTo(const FallThroughCase& testCase, std::ostream* out) { *out << testCase.name; }

class ElementVisibilityFallThroughTest : public ElementVisibilityPreparerTest, public ::testing::WithParamInterface<FallThroughCase> {};

TEST_P(ElementVisibilityFallThroughTest, AScrollToThatDoesNotTakeFallsThroughToTheScrollBar) {
  const auto& testCase = GetParam();
  const auto hidden = row(700);
  for (const auto& target : {hidden, content, area}) {
    if (testCase.answersWithoutMoving) {
      accessibility.setActions(target, {"AXScrollToVisible"});
    } else {
      scrollToCannotComplete(target);
    }
  }
  addVerticalScrollBar(area, content, 1000, 1, testCase.barDelay);
  EXPECT_EQ(prepare(hidden), Prepared(DesktopRect{0, 240, 400, 20}));
  EXPECT_EQ(accessibility.callCount(Call::performAction), testCase.scrollTos);
  ASSERT_EQ(writtenValues.size(), 1U);
  EXPECT_NEAR(writtenValues.front(), 0.46, 1e-9);  // centre 710 to 250: 460 of 1000 points
  EXPECT_EQ(pause.pauses.size(), testCase.pauses);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ElementVisibilityFallThroughTest,
    ::testing::Values(FallThroughCase{"ScrollToFailsTheBarMovesAtOnce", false, {}, 3, 0},
                      FallThroughCase{"ScrollToFailsTheBarMovesLate", false, std::chrono::milliseconds(150), 3, 2},
                      // The answered ScrollTo holds the content and the area back while it is given
                      // time; the area's own ScrollTo then answers without moving too.
                      FallThroughCase{"ScrollToAnswersAndMovesNothing", true, {}, 3, 15}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ElementVisibilityPreparerTest, AnAreaThatCannotMoveLeavesAHiddenElementUnreachable) {
  const auto hidden = row(700);
  scrollToCannotComplete(hidden);
  EXPECT_EQ(prepare(hidden), Prepared(std::nullopt));
  EXPECT_EQ(writes(), 0U);
  EXPECT_EQ(pause.pauses.size(), 0u) << "nothing took, so nothing will move";
}

TEST_F(ElementVisibilityPreparerTest, AnActionFailureOtherThanTheToleratedOnesFails) {
  const auto hidden = row(700);
  accessibility.setActions(hidden, {"AXScrollToVisible"});
  accessibility.setActionEffect(hidden, "AXScrollToVisible",
                                [] { return platform::AccessibilityResult<void>(std::unexpected(Error::invalidUIElement)); });
  EXPECT_EQ(prepare(hidden),
            Prepared(std::unexpected(readFailed(Attribute::scrollToVisible, AccessibilityFailureCode::Case::invalidUIElement))));
}

TEST_F(ElementVisibilityPreparerTest, ASheetEndsTheAncestors) {
  const auto sheet = add("AXSheet", content, {0, 600, 300, 200});
  const auto inside = add("AXButton", sheet, {10, 650, 50, 20});
  const auto ancestors = MacOSComputerElementVisibilityPreparer::collectAncestors(inside, plainReader());
  ASSERT_TRUE(ancestors);
  ASSERT_EQ(ancestors->size(), 2U);
  EXPECT_EQ(ancestors->back().element, sheet);
}

TEST_F(ElementVisibilityPreparerTest, AParentChainThatLoopsFails) {
  const auto first = add("AXGroup", content, {0, 700, 400, 20});
  const auto second = add("AXGroup", first, {0, 700, 400, 20});
  accessibility.setAttribute(first, "AXParent", Value::element(second));
  EXPECT_EQ(prepare(second), Prepared(std::unexpected(valueInvalid(Attribute::parent))));
}

TEST_F(ElementVisibilityPreparerTest, ACancelledPreparationStopsBeforeItsFirstStep) {
  const auto hidden = row(700);
  accessibility.setActions(hidden, {"AXScrollToVisible"});
  std::stop_source stop;
  auto reader = plainReader();
  reader.cancellation = stop.get_token();
  stop.request_stop();
  EXPECT_EQ(preparer.prepare(hidden, reader), Prepared(std::unexpected(reader.failure(ComputerInspectFailure::Case::cancelled))));
  EXPECT_EQ(accessibility.callCount(Call::performAction), 0U);
}

}  // namespace
}  // namespace wayfern
