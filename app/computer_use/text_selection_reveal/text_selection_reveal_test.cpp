#include "app/computer_use/text_selection_reveal/text_selection_reveal.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/element_visibility/reveal_world_fixture.hpp"

namespace wayfern {
namespace {

using platform::DesktopRect;
using Visibility = ComputerAccessibilityTextSelectionResult::Visibility;

// A text area holding 1300 points of text in a scroll area that shows y 100 to 400; the selection's
// bounds move with the text.
class TextSelectionRevealTest : public RevealWorldFixture {
 protected:
  TextSelectionRevealTest() { layOut("AXScrollArea", {}); }
  void layOut(std::string_view areaRole, std::vector<std::string> areaActions) {
    area = add(areaRole, window, {0, 100, 400, 300});
    accessibility.setActions(area, std::move(areaActions));
    content = add("AXGroup", area, {0, 100, 400, 1300});
    accessibility.setAttribute(area, "AXContents", Value::elements({content}));
    text = add("AXTextArea", content, {0, 100, 400, 1300});
  }
  // The selection's top lies `offset` points below the text's top.
  void selectionAt(double offset, double height = 20) {
    accessibility.setParameterizedAttribute(text, "AXBoundsForRange", [this, offset, height](const Value& range) {
      EXPECT_EQ(range, Value::range({40, 5}));
      const auto frame = frameOf(text);
      return platform::AccessibilityResult<Value>(Value::rect({frame.x + 8, frame.y + offset, 60, height}));
    });
  }
  // "visible, submitted" or the failure's object.
  std::string reveal() { return described(revealer.revealTextSelection(40, 5, text, plainReader())); }
  static std::string answer(Visibility visibility, bool submitted) {
    return std::string(foundation::caseName(visibility)) + (submitted ? ", submitted" : ", not submitted");
  }
  static std::string failed(const ComputerInspectFailure& failure) {
    return foundation::writeJson(failure.jsonValue()).value_or("?");
  }
  static std::string described(const InspectResult<MacOSComputerTextRangeReveal>& result) {
    return result ? answer(result->visibility, result->scrollSubmitted) : failed(result.error());
  }

  Element area;
  Element content;
  Element text;
  MacOSComputerTextSelectionReveal revealer{own};
};

TEST_F(TextSelectionRevealTest, ASelectionInsideEveryContainerIsLeftAlone) {
  selectionAt(100);
  addVerticalScrollBar(area, content, 1000);
  EXPECT_EQ(reveal(), answer(Visibility::visible, false));
  EXPECT_EQ(writes(), 0U);
}

TEST_F(TextSelectionRevealTest, MovesTheScrollBarByTheDistanceBelowTheArea) {
  selectionAt(380);  // 480 to 500: 100 points below the area's bottom
  addVerticalScrollBar(area, content, 1000);
  EXPECT_EQ(reveal(), answer(Visibility::visible, true));
  ASSERT_EQ(writtenValues.size(), 1U);
  EXPECT_NEAR(writtenValues.front(), 0.1, 1e-9);  // 100 of the 1000 points that scroll
}

TEST_F(TextSelectionRevealTest, ASelectionLongerThanTheAreaFavoursItsStart) {
  selectionAt(-50, 400);  // 50 to 450: above and below
  addVerticalScrollBar(area, content, 1000, 1, {}, 0.5);
  EXPECT_EQ(reveal(), answer(Visibility::offscreen, true)) << "it cannot show whole";
  ASSERT_EQ(writtenValues.size(), 1U);
  EXPECT_NEAR(writtenValues.front(), 0.45, 1e-9);
}

TEST_F(TextSelectionRevealTest, AScrollBarOfAnotherRangeIsScaledToIt) {
  selectionAt(380);
  addVerticalScrollBar(area, content, 1000, 250);
  EXPECT_EQ(reveal(), answer(Visibility::visible, true));
  ASSERT_EQ(writtenValues.size(), 1U);
  EXPECT_NEAR(writtenValues.front(), 25, 1e-9);
}

TEST_F(TextSelectionRevealTest, AnUnsettableScrollBarFallsBackToTheElementsOwnScroll) {
  selectionAt(900);
  const auto bar = addVerticalScrollBar(area, content, 1000);
  accessibility.setSettable(bar, "AXValue", false);
  accessibility.setActions(text, {"AXScrollToVisible"});
  accessibility.setActionEffect(text, "AXScrollToVisible",
                                [] { return platform::AccessibilityResult<void>(std::unexpected(Error::cannotComplete)); });
  EXPECT_EQ(reveal(), answer(Visibility::offscreen, true)) << "the application answered: the scroll was submitted";
  EXPECT_EQ(accessibility.callCount(Call::performAction), 1U);
}

TEST_F(TextSelectionRevealTest, AFailedScrollBarWriteFails) {
  selectionAt(900);
  const auto bar = addVerticalScrollBar(area, content, 1000);
  accessibility.setWriteEffect(bar, "AXValue",
                               [](const Value&) { return platform::AccessibilityResult<void>(std::unexpected(Error::failure)); });
  EXPECT_EQ(reveal(), failed(readFailed(Attribute::scrollToVisible, AccessibilityFailureCode::Case::failure)));
}

TEST_F(TextSelectionRevealTest, BoundsTheApplicationCannotGiveLeaveTheVisibilityUnknown) {
  accessibility.setParameterizedAttribute(
      text, "AXBoundsForRange", [](const Value&) { return platform::AccessibilityResult<Value>(std::unexpected(Error::noValue)); });
  EXPECT_EQ(reveal(), answer(Visibility::unknown, false));
  accessibility.setParameterizedAttribute(
      text, "AXBoundsForRange", [](const Value&) { return platform::AccessibilityResult<Value>(Value::rect({0, 0, 10, 0})); });
  EXPECT_EQ(reveal(), answer(Visibility::unknown, false)) << "no height";
  accessibility.setParameterizedAttribute(
      text, "AXBoundsForRange", [](const Value&) { return platform::AccessibilityResult<Value>(Value::string("wide")); });
  EXPECT_EQ(reveal(), failed(valueInvalid(Attribute::textRangeBounds)));
  accessibility.setParameterizedAttribute(text, "AXBoundsForRange", [](const Value&) {
    return platform::AccessibilityResult<Value>(std::unexpected(Error::cannotComplete));
  });
  EXPECT_EQ(reveal(), failed(readFailed(Attribute::textRangeBounds, AccessibilityFailureCode::Case::cannotComplete)));
  EXPECT_EQ(writes(), 0U);
}


TEST(TextSelectionRevealRulesTest, RectangleContainmentIncludesEdgesAndNeedsAnOuterRectangle) {
  const DesktopRect outer{0, 0, 100, 100};
  EXPECT_TRUE(rectangleContains(outer, {0, 0, 100, 100}));
  EXPECT_FALSE(rectangleContains(outer, {50, 50, 51, 10}));
  EXPECT_FALSE(rectangleContains(std::nullopt, {1, 1, 1, 1}));
}

class PagingGroupRevealTest : public RevealWorldFixture {};

TEST_F(PagingGroupRevealTest, AGroupScrollsOnlyWhenItPages) {
  for (const bool pages : {true, false}) {
    const auto group = add("AXGroup", window, {0, 100, 400, 300});
    if (pages) accessibility.setActions(group, {"AXScrollDownByPage"});
    const auto content = add("AXGroup", group, {0, 100, 400, 1300});
    accessibility.setAttribute(group, "AXContents", Value::elements({content}));
    const auto text = add("AXTextArea", content, {0, 100, 400, 1300});
    accessibility.setParameterizedAttribute(text, "AXBoundsForRange", [this, text](const Value&) {
      const auto frame = frameOf(text);
      return platform::AccessibilityResult<Value>(Value::rect({frame.x, frame.y + 380, 60, 20}));
    });
    addVerticalScrollBar(group, content, 1000);
    writtenValues.clear();
    MacOSComputerTextSelectionReveal revealer{own};
    const auto revealed = revealer.revealTextSelection(0, 1, text, plainReader());
    ASSERT_TRUE(revealed);
    EXPECT_EQ(revealed->scrollSubmitted, pages);
    EXPECT_EQ(writtenValues.size(), pages ? 1U : 0U);
  }
}

}  // namespace
}  // namespace wayfern
