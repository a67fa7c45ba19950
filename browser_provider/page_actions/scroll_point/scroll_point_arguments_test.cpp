#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "browser_provider/page_actions/scroll_point/scroll_point_entry.hpp"
#include "foundation/json/json_text.hpp"

namespace browser_provider {
namespace {

const std::string kWheelTarget = R"("target": {"browserInstanceId": "i", "connectionId": "c", "tabId": 7})";

TEST(ScrollPointArguments, AnExplicitPointOrTheViewportCentreAndNothingElse) {
  struct Case {
    std::string arguments;
    std::variant<BrowserPagePointerScrollRequest, std::string> expected;
  };
  const BrowserPageTarget target{"i", "c", 7};
  const std::string argumentsInvalid = "browser.page.scrollPoint arguments invalid";
  const std::string pointInvalid = "browser.page.scrollPoint point invalid";
  const BrowserPagePointerViewportCenter center;
  const std::vector<Case> cases = {
      {"{" + kWheelTarget + R"(, "scrollX": 0, "scrollY": 400, "point": {"kind": "viewportCenter"}})",
       BrowserPagePointerScrollRequest{target, center, {0, 400}, 0}},
      {"{" + kWheelTarget + R"(, "scrollX": -1.5, "scrollY": 120, "x": 10, "y": 20.5, "modifiers": ["Control"]})",
       BrowserPagePointerScrollRequest{target, BrowserPageScrollPoint{10, 20.5}, {-1.5, 120}, 2}},
      {"{" + kWheelTarget + R"(, "scrollX": 0, "scrollY": 400, "point": {"kind": "viewportCenter"}, "x": 10})",
       pointInvalid},
      {"{" + kWheelTarget + R"(, "scrollX": 0, "scrollY": 400})", pointInvalid},
      {"{" + kWheelTarget + R"(, "scrollX": 0, "scrollY": 400, "x": 10})", pointInvalid},
      {"{" + kWheelTarget + R"(, "scrollX": 0, "scrollY": 400, "x": 10, "y": "20"})", pointInvalid},
      {"{" + kWheelTarget + R"(, "scrollX": 0, "scrollY": 400, "point": {"kind": "viewportCenter", "extra": 1}})",
       pointInvalid},
      {"{" + kWheelTarget + R"(, "scrollX": 0, "scrollY": 400, "point": {"kind": "center"}})", pointInvalid},
      {"{" + kWheelTarget + R"(, "scrollY": 400, "x": 1, "y": 2})", argumentsInvalid},
      {"{" + kWheelTarget + R"(, "scrollX": "0", "scrollY": 400, "x": 1, "y": 2})", argumentsInvalid},
      {"{" + kWheelTarget + R"(, "scrollX": 0, "scrollY": 400, "x": 1, "y": 2, "deltaY": 3})", argumentsInvalid},
      // The delta's bound is the approved binding's check, not the decoder's.
      {"{" + kWheelTarget + R"(, "scrollX": 0, "scrollY": 1000000001, "x": 1, "y": 2})",
       BrowserPagePointerScrollRequest{target, BrowserPageScrollPoint{1, 2}, {0, 1000000001}, 0}},
      {R"({"target": 7, "scrollX": 0, "scrollY": 4, "x": 1, "y": 2})", "page.scrollPoint target arguments invalid"},
      {"{" + kWheelTarget + R"(, "scrollX": 0, "scrollY": 4, "x": 1, "y": 2, "modifiers": [1]})",
       "browser.page.move modifiers invalid"},
  };
  for (const auto& c : cases) {
    const auto arguments = foundation::readJson(c.arguments);
    ASSERT_TRUE(arguments) << c.arguments;
    const auto decoded = decodeScrollPointArguments(*arguments);
    if (const auto* refusal = std::get_if<std::string>(&c.expected)) {
      ASSERT_FALSE(decoded) << c.arguments;
      EXPECT_EQ(decoded.error(), BrowserProgramFailure::workerProtocolViolation(*refusal)) << c.arguments;
    } else {
      ASSERT_TRUE(decoded) << c.arguments << ": " << decoded.error().code();
      EXPECT_EQ(*decoded, std::get<BrowserPagePointerScrollRequest>(c.expected)) << c.arguments;
    }
  }
}

}  // namespace
}  // namespace browser_provider
