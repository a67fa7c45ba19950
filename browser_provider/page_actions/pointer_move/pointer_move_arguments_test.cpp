#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "browser_provider/page_actions/pointer_move/pointer_move_entry.hpp"
#include "foundation/json/json_text.hpp"

namespace browser_provider {
namespace {

TEST(PointerMoveArguments, TakesAFinitePointTheTargetAndModifiersOnly) {
  const std::string target = R"("target": {"browserInstanceId": "i", "connectionId": "c", "tabId": 7})";
  struct Case {
    std::string arguments;
    std::optional<std::string> refusal;
  };
  const std::string invalid = "browser.page.move arguments invalid";
  const std::vector<Case> cases = {
      {"{" + target + R"(, "x": 10, "y": 10.5, "modifiers": ["Shift"]})", std::nullopt},
      {"{" + target + R"(, "x": 10, "y": 10, "button": "left"})", invalid},
      {"{" + target + R"(, "x": 10})", invalid},
      {"{" + target + R"(, "x": "10", "y": 1})", invalid},
      {"{" + target + R"(, "x": null, "y": 1})", invalid},
      {R"({"x": 1, "y": 2})", invalid},
      {R"("move")", invalid},
      {R"({"target": {"browserInstanceId": "i", "connectionId": "c"}, "x": 1, "y": 2})",
       "page.move target arguments invalid"},
      {"{" + target + R"(, "x": 1, "y": 2, "modifiers": {"Shift": true}})", "browser.page.move modifiers invalid"},
  };
  for (const auto& c : cases) {
    const auto arguments = foundation::readJson(c.arguments);
    ASSERT_TRUE(arguments) << c.arguments;
    const auto decoded = decodeMoveArguments(*arguments);
    if (c.refusal) {
      ASSERT_FALSE(decoded) << c.arguments;
      EXPECT_EQ(decoded.error(), BrowserProgramFailure::workerProtocolViolation(*c.refusal)) << c.arguments;
    } else {
      ASSERT_TRUE(decoded) << c.arguments << ": " << decoded.error().code();
      EXPECT_EQ(*decoded, (BrowserPagePointerMoveRequest{{"i", "c", 7}, {10, 10.5}, 8}));
    }
  }
}

}  // namespace
}  // namespace browser_provider
