#include "browser_provider/page_actions/pointer_click/pointer_click_arguments.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "browser_provider/page_actions/frame/testing/page_action_message.hpp"
#include "foundation/json/json_text.hpp"

namespace browser_provider {
namespace {

constexpr std::string_view kClickTarget = R"("target": {"browserInstanceId": "b", "connectionId": "c", "tabId": 7})";

std::string withTarget(std::string_view members) {
  return "{" + std::string(kClickTarget) + (members.empty() ? "" : ", ") + std::string(members) + "}";
}

TEST(PointerClickArgumentsTest, RefusalsNameTheFirstCheckThatFails) {
  struct Case {
    std::string json;
    std::int64_t clickCount;
    std::string message;
  };
  const std::string click = "browser.page.clickPoint";
  const std::string dbl = "browser.page.doubleClickPoint";
  const Case cases[] = {
      // The click count is checked before the arguments are looked at.
      {"null", 3, click + " click count invalid"},
      {"[]", 1, click + " arguments invalid"},
      {withTarget(R"("x": "10", "y": 5)"), 1, click + " arguments invalid"},
      {withTarget(R"("x": 10)"), 1, click + " arguments invalid"},
      {withTarget(R"("x": 10, "y": 5, "z": 1)"), 1, click + " arguments invalid"},
      {withTarget(R"("x": 10, "y": null)"), 1, click + " arguments invalid"},
      {withTarget(R"("x": 10, "y": 5, "button": "Left")"), 1, click + " button invalid"},
      // A double click takes no button, whatever its value.
      {withTarget(R"("x": 10, "y": 5, "button": "left")"), 2, dbl + " arguments invalid"},
      // Arguments are refused before the target is looked at; the target before the modifiers.
      {R"({"target": 1, "x": 10})", 1, click + " arguments invalid"},
      {R"({"target": {"tabId": 7}, "x": 10, "y": 5, "modifiers": 1})", 1, "page.clickPoint target arguments invalid"},
      {withTarget(R"("x": 10, "y": 5, "modifiers": "Shift")"), 2, "browser.page.move modifiers invalid"},
  };
  for (const auto& c : cases) {
    const auto value = foundation::readJson(c.json);
    ASSERT_TRUE(value) << c.json;
    const auto decoded = decodePointerClickArguments(*value, c.clickCount,
                                                     c.clickCount == 2 ? "page.doubleClickPoint" : "page.clickPoint");
    ASSERT_FALSE(decoded) << c.json;
    EXPECT_EQ(testing::pageActionMessage(decoded.error()), c.message) << c.json;
  }
  // JSON text cannot carry them, but a value handed over in process can.
  for (const double coordinate : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    auto arguments = *foundation::readJson(withTarget(R"("x": 1, "y": 2)"))->ifObject();
    arguments.insert_or_assign("y", coordinate);
    const auto decoded = decodePointerClickArguments(foundation::Json(arguments), 1, "page.clickPoint");
    ASSERT_FALSE(decoded);
    EXPECT_EQ(testing::pageActionMessage(decoded.error()), click + " arguments invalid");
  }
}

TEST(PointerClickArgumentsTest, NumbersOfEveryKindAndAnyNonTextButtonAreAccepted) {
  struct Case {
    std::string members;
    std::int64_t clickCount;
    BrowserPageScrollPoint point;
    BrowserPagePointerButton button;
    std::int64_t modifiers;
  };
  using Button = BrowserPagePointerButton;
  const Case cases[] = {
      {R"("x": 10, "y": 10.5)", 1, {10, 10.5}, Button::left, 0},
      {R"("x": -3.25, "y": 18446744073709551615, "button": null)", 1, {-3.25, 18446744073709551615.0}, Button::left, 0},
      {R"("x": 1, "y": 2, "button": 2)", 1, {1, 2}, Button::left, 0},
      {R"("x": 1, "y": 2, "button": "middle", "modifiers": ["Shift", "Alt"])", 1, {1, 2}, Button::middle, 9},
      {R"("x": 1, "y": 2, "button": "right")", 1, {1, 2}, Button::right, 0},
      {R"("x": 1e9, "y": 0, "modifiers": ["ControlOrMeta"])", 2, {1e9, 0}, Button::left, 4},
  };
  for (const auto& c : cases) {
    const auto value = foundation::readJson(withTarget(c.members));
    ASSERT_TRUE(value) << c.members;
    const auto decoded = decodePointerClickArguments(*value, c.clickCount, "page.clickPoint");
    ASSERT_TRUE(decoded) << c.members << " " << testing::pageActionMessage(decoded.error());
    EXPECT_EQ(*decoded, (BrowserPagePointerClickRequest{BrowserPageTarget{"b", "c", 7}, c.point, c.button, c.modifiers,
                                                        c.clickCount}))
        << c.members;
  }
}

}  // namespace
}  // namespace browser_provider
