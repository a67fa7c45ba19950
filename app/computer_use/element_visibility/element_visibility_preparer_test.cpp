#include "app/computer_use/element_visibility/element_visibility_preparer.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/element_visibility/reveal_world_fixture.hpp"

namespace wayfern {
namespace {

using platform::DesktopRect;

// A window with a scroll area showing y 100 to 400 of a 1300-point content that starts at its top.
class ElementVisibilityPreparerTest : public RevealWorldFixture {
 protected:
  ElementVisibilityPreparerTest() {
    area = add("AXScrollArea", window, {0, 100, 400, 300});
    content = add("AXGroup", area, {0, 100, 400, 1300});
  }
  Element row(double y, std::string_view role = "AXStaticText") { return add(role, content, {0, y, 400, 20}); }
  InspectResult<std::optional<DesktopRect>> prepare(const Element& target) {
    return preparer.prepare(target, plainReader(), counter);
  }
  void scrollsContentOn(const Element& target, std::string_view action, double dy) {
    accessibility.setActionEffect(target, action, [this, dy] {
      moveTree(content, 0, dy);
      return platform::AccessibilityResult<void>();
    });
  }

  Element area;
  Element content;
  std::int64_t counter = 0;
  MacOSComputerElementVisibilityPreparer preparer{own, pause};
};

TEST_F(ElementVisibilityPreparerTest, AnElementWhoseCentreShowsIsReturnedUntouched) {
  const auto shown = row(380);  // centre 390, 10 points above the area's bottom
  const auto prepared = prepare(shown);
  ASSERT_TRUE(prepared) << ::testing::PrintToString(prepared.error());
  EXPECT_EQ(*prepared, (DesktopRect{0, 380, 400, 20}));
  EXPECT_EQ(counter, 0);
  EXPECT_EQ(writes(), 0U);
  EXPECT_EQ(accessibility.callCount(Call::performAction), 0U);
}

TEST_F(ElementVisibilityPreparerTest, AnElementWithoutAFrameIsNotMeasuredFurther) {
  const auto unmeasured = element("AXStaticText");
  accessibility.setAttribute(unmeasured, "AXParent", Value::element(content));
  EXPECT_EQ(prepare(unmeasured), InspectResult<std::optional<DesktopRect>>(std::nullopt));
  EXPECT_EQ(accessibility.attributeReadCount(content, "AXRole"), 0U);
}

TEST_F(ElementVisibilityPreparerTest, ScrollsByTheElementsOwnAction) {
  const auto hidden = row(700);
  accessibility.setActions(hidden, {"AXPress", "AXScrollToVisible"});
  scrollsContentOn(hidden, "AXScrollToVisible", -460);
  EXPECT_EQ(prepare(hidden), InspectResult<std::optional<DesktopRect>>(DesktopRect{0, 240, 400, 20}));
  EXPECT_EQ(counter, 1);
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
  EXPECT_EQ(prepare(cell), InspectResult<std::optional<DesktopRect>>(DesktopRect{0, 200, 400, 20}));
  EXPECT_EQ(counter, 1);
}

TEST_F(ElementVisibilityPreparerTest, ScrollsTheScrollBarToCentreTheElementAndWaitsForTheMove) {
  const auto hidden = row(700);
  addVerticalScrollBar(area, content, 1000, 1, std::chrono::milliseconds(150));
  EXPECT_EQ(prepare(hidden), InspectResult<std::optional<DesktopRect>>(DesktopRect{0, 240, 400, 20}));
  ASSERT_EQ(writtenValues.size(), 1U);
  EXPECT_NEAR(writtenValues.front(), 0.46, 1e-9);  // centre 710 to 250: 460 of 1000 points
  EXPECT_EQ(counter, 1);
  EXPECT_EQ(pause.pauses.size(), 2u) << "polled every 0.1 s until the content had moved";
}

TEST_F(ElementVisibilityPreparerTest, AnAreaWithoutSettableScrollBarsGetsTheScreenRectangle) {
  const auto hidden = row(700);
  const auto bar = addVerticalScrollBar(area, content, 1000);
  accessibility.setSettable(bar, "AXValue", false);
  accessibility.setAttribute(area, "AXMakeScreenRectVisible", Value::rect({}), true);
  accessibility.setWriteEffect(area, "AXMakeScreenRectVisible", [this](const Value& written) {
    EXPECT_EQ(written, Value::rect({0, 700, 400, 20}));
    moveTree(content, 0, -400);
    return platform::AccessibilityResult<void>();
  });
  EXPECT_EQ(prepare(hidden), InspectResult<std::optional<DesktopRect>>(DesktopRect{0, 300, 400, 20}));
  EXPECT_TRUE(writtenValues.empty());
  EXPECT_EQ(counter, 1);
}

TEST_F(ElementVisibilityPreparerTest, AnElementThatStaysHiddenIsPolledOnlyAfterAWrite) {
  const auto unmoved = row(700);
  EXPECT_EQ(prepare(unmoved), InspectResult<std::optional<DesktopRect>>(std::nullopt));
  EXPECT_EQ(pause.pauses.size(), 0u) << "nothing was written, so nothing will move";

  accessibility.setActions(unmoved, {"AXScrollToVisible"});
  accessibility.setActionEffect(unmoved, "AXScrollToVisible",
                                [] { return platform::AccessibilityResult<void>(std::unexpected(Error::cannotComplete)); });
  const auto start = clock.now();
  EXPECT_EQ(prepare(unmoved), InspectResult<std::optional<DesktopRect>>(std::nullopt));
  EXPECT_EQ(counter, 1);
  EXPECT_EQ(pause.pauses.size(), 5u);
  EXPECT_EQ(clock.now() - start, std::chrono::milliseconds(500));
}

TEST_F(ElementVisibilityPreparerTest, AnActionFailureOtherThanTheToleratedOnesFails) {
  const auto hidden = row(700);
  accessibility.setActions(hidden, {"AXScrollToVisible"});
  accessibility.setActionEffect(hidden, "AXScrollToVisible",
                                [] { return platform::AccessibilityResult<void>(std::unexpected(Error::invalidUIElement)); });
  EXPECT_EQ(prepare(hidden), InspectResult<std::optional<DesktopRect>>(std::unexpected(
                                 readFailed(Attribute::scrollToVisible, AccessibilityFailureCode::Case::invalidUIElement))));
}

TEST_F(ElementVisibilityPreparerTest, ScrollContainersThatDoNotOverlapHideTheElement) {
  const auto below = add("AXScrollArea", content, {0, 500, 400, 200});
  const auto inner = add("AXStaticText", below, {0, 550, 400, 20});
  EXPECT_EQ(MacOSComputerElementVisibilityPreparer::ancestorClipRect(inner, plainReader()),
            InspectResult<std::optional<DesktopRect>>(DesktopRect{0, 500, 0, 0}));
  EXPECT_EQ(prepare(inner), InspectResult<std::optional<DesktopRect>>(std::nullopt));
}

TEST_F(ElementVisibilityPreparerTest, ASheetIsTheOutermostClipAndEndsTheAncestors) {
  const auto sheet = add("AXSheet", content, {0, 600, 300, 200});
  const auto inside = add("AXButton", sheet, {10, 650, 50, 20});
  EXPECT_EQ(MacOSComputerElementVisibilityPreparer::ancestorClipRect(inside, plainReader()),
            InspectResult<std::optional<DesktopRect>>(DesktopRect{0, 600, 300, 200}));
  const auto ancestors = MacOSComputerElementVisibilityPreparer::collectAncestors(inside, plainReader());
  ASSERT_TRUE(ancestors);
  ASSERT_EQ(ancestors->size(), 2U);
  EXPECT_EQ(ancestors->back().element, sheet);
}

TEST_F(ElementVisibilityPreparerTest, AParentChainThatLoopsFailsTheAncestorsButNotTheClip) {
  const auto first = add("AXGroup", content, {0, 700, 400, 20});
  const auto second = add("AXGroup", first, {0, 700, 400, 20});
  accessibility.setAttribute(first, "AXParent", Value::element(second));
  EXPECT_EQ(MacOSComputerElementVisibilityPreparer::ancestorClipRect(second, plainReader()),
            InspectResult<std::optional<DesktopRect>>(std::nullopt));
  EXPECT_EQ(prepare(second), InspectResult<std::optional<DesktopRect>>(std::unexpected(valueInvalid(Attribute::parent))));
}

TEST_F(ElementVisibilityPreparerTest, ContentMeasurementGivesUpPastItsElementLimit) {
  std::vector<Element> rows;
  for (std::size_t index = 0; index <= MacOSComputerElementVisibilityPreparer::kMostContentElements; ++index) {
    rows.push_back(element("AXStaticText"));
  }
  accessibility.setAttribute(content, "AXChildren", Value::elements(rows));
  EXPECT_EQ(MacOSComputerElementVisibilityPreparer::contentBounds(area, plainReader()),
            InspectResult<std::optional<DesktopRect>>(std::nullopt));
}

TEST_F(ElementVisibilityPreparerTest, ACancelledPreparationStopsBeforeItsFirstStep) {
  const auto hidden = row(700);
  accessibility.setActions(hidden, {"AXScrollToVisible"});
  std::stop_source stop;
  auto reader = plainReader();
  reader.cancellation = stop.get_token();
  stop.request_stop();
  EXPECT_EQ(preparer.prepare(hidden, reader, counter),
            InspectResult<std::optional<DesktopRect>>(std::unexpected(reader.failure(ComputerInspectFailure::Case::cancelled))));
  EXPECT_EQ(counter, 0);
}

}  // namespace
}  // namespace wayfern
