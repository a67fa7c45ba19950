// The scroll calls' arguments, for the page scroll and the accessibility-coordinate scroll, and the match
// of an approved binding against the call.
#include <gtest/gtest.h>

#include "browser_provider/page_actions/page_scroll/page_scroll_arguments.hpp"
#include "foundation/json/json_text.hpp"

namespace browser_provider {
namespace {

std::string scrollOutcome(std::string_view rest, bool accessibilityCoordinates = false) {
  const std::string text =
      R"({"target": {"browserInstanceId": "b", "connectionId": "c", "tabId": 3})" + std::string(rest) + "}";
  auto decoded = decodeScrollArguments(foundation::readJson(text).value(), accessibilityCoordinates);
  if (!decoded) return decoded.error().payloadAs<std::string>();
  std::string kind = std::holds_alternative<BrowserPageScrollPoint>(decoded->scrollTarget)           ? "point"
                     : std::holds_alternative<BrowserPageScrollElementRequest>(decoded->scrollTarget) ? "element"
                                                                                                       : "viewport";
  return "ok " + kind + " " + std::string(foundation::caseName(decoded->direction)) + " " +
         std::to_string(decoded->pages);
}

// `count` characters of two bytes each.
std::string twoByteCharacters(int count) {
  std::string text;
  for (int index = 0; index < count; ++index) text += "\xC3\xA9";
  return text;
}

TEST(PageScrollArguments, DecodeStrictlyInTheOrderOfTheChecks) {
  const std::string viewport = R"(, "scrollTarget": {"kind": "viewport"})";
  const std::string point = R"(, "scrollTarget": {"kind": "point", "x": 10, "y": 20.5})";
  const struct {
    std::string rest;
    bool accessibility;
    std::string expected;
  } cases[] = {
      {viewport + R"(, "direction": "down")", false, "ok viewport down 1.000000"},
      {viewport + R"(, "direction": "up", "pages": 0.1)", false, "ok viewport up 0.100000"},
      {viewport + R"(, "direction": "left", "pages": 10)", false, "ok viewport left 10.000000"},
      {viewport + R"(, "direction": "down", "pages": 0.09)", false,
       "browser.page.scroll pages must be between 0.1 and 10"},
      {viewport + R"(, "direction": "down", "pages": 10.5)", false,
       "browser.page.scroll pages must be between 0.1 and 10"},
      {viewport + R"(, "direction": "down", "pages": "2")", false,
       "browser.page.scroll pages must be between 0.1 and 10"},
      {viewport + R"(, "direction": "Up")", false, "browser.page.scroll arguments invalid"},
      {viewport, false, "browser.page.scroll arguments invalid"},
      {viewport + R"(, "direction": "down", "speed": 1)", false, "browser.page.scroll arguments invalid"},
      {R"(, "scrollTarget": {"kind": "viewport", "x": 1}, "direction": "down")", false,
       "browser.page.scroll viewport target invalid"},
      {point + R"(, "direction": "right")", false, "ok point right 1.000000"},
      {R"(, "scrollTarget": {"kind": "point", "x": "1", "y": 2}, "direction": "down")", false,
       "browser.page.scroll point target invalid"},
      {R"(, "scrollTarget": {"kind": "element", "snapshotId": "s", "elementRef": "e1"}, "direction": "down")", false,
       "ok element down 1.000000"},
      {R"(, "scrollTarget": {"kind": "element", "snapshotId": "s\u0001", "elementRef": "e1"}, "direction": "down")",
       false, "browser.page.scroll element target invalid"},
      {R"(, "scrollTarget": {"kind": "element", "snapshotId": "", "elementRef": "e1"}, "direction": "down")", false,
       "browser.page.scroll element target invalid"},
      // A format character is refused like a control; the limit counts characters, not bytes.
      {R"(, "scrollTarget": {"kind": "element", "snapshotId": "s\u200B", "elementRef": "e1"}, "direction": "down")",
       false, "browser.page.scroll element target invalid"},
      {R"(, "scrollTarget": {"kind": "element", "snapshotId": "s", "elementRef": ")" + twoByteCharacters(1'024) +
           R"("}, "direction": "down")",
       false, "ok element down 1.000000"},
      {R"(, "scrollTarget": {"kind": "element", "snapshotId": "s", "elementRef": ")" + twoByteCharacters(1'025) +
           R"("}, "direction": "down")",
       false, "browser.page.scroll element target invalid"},
      {R"(, "scrollTarget": {"kind": "window"}, "direction": "down")", false,
       "browser.page.scroll scrollTarget kind invalid"},
      {R"(, "scrollTarget": 5, "direction": "down")", false, "browser.page.scroll scrollTarget invalid"},
      {point + R"(, "direction": "down", "pages": -3)", true, "ok point down -3.000000"},
      {point + R"(, "direction": "down", "pages": 0)", true, "ok point down 0.000000"},
      {point + R"(, "direction": "down", "pages": 2000000000)", true, "AX coordinate scroll pages invalid"},
      {viewport + R"(, "direction": "down")", true, "AX coordinate scroll requires a point"},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(scrollOutcome(each.rest, each.accessibility), each.expected) << each.rest;
  }
}

TEST(PageScrollArguments, BindingDescribesOnlyTheSameScroll) {
  const BrowserPageTarget target{"b", "c", 3};
  const BrowserPageMainFrame frame{"F", "L", "https://site-a.test/"};
  BrowserPageActionElementBinding element;
  element.snapshotID = "s";
  element.elementReference = "e1";
  const BrowserPageScrollBinding pointBinding{target, BrowserPageScrollPointBinding{frame, {10, 20}},
                                              BrowserPageScrollDirection::down, 2};
  const BrowserPageScrollBinding elementBinding{target, element, BrowserPageScrollDirection::down, 2};
  const BrowserPageScrollRequest point{target, BrowserPageScrollPoint{10, 20}, BrowserPageScrollDirection::down, 2};
  EXPECT_TRUE(scrollBindingDescribes(pointBinding, point));
  auto other = point;
  other.scrollTarget = BrowserPageScrollPoint{10, 20.5};
  EXPECT_FALSE(scrollBindingDescribes(pointBinding, other));
  other = point;
  other.pages = 2.5;
  EXPECT_FALSE(scrollBindingDescribes(pointBinding, other));
  other = point;
  other.target.tabID = 4;
  EXPECT_FALSE(scrollBindingDescribes(pointBinding, other));
  other.scrollTarget = BrowserPageScrollViewportRequest{};
  other.target.tabID = 3;
  EXPECT_FALSE(scrollBindingDescribes(pointBinding, other));
  const BrowserPageScrollRequest elementRequest{target, BrowserPageScrollElementRequest{"s", "e1"},
                                                BrowserPageScrollDirection::down, 2};
  EXPECT_TRUE(scrollBindingDescribes(elementBinding, elementRequest));
  EXPECT_FALSE(scrollBindingDescribes(
      elementBinding, {target, BrowserPageScrollElementRequest{"s", "e2"}, BrowserPageScrollDirection::down, 2}));
}

}  // namespace
}  // namespace browser_provider
