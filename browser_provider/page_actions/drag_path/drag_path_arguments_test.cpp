#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "browser_provider/page_actions/drag_path/drag_path_entry.hpp"
#include "foundation/json/json_text.hpp"

namespace browser_provider {
namespace {

const std::string kDragTarget = R"("target": {"browserInstanceId": "i", "connectionId": "c", "tabId": 7})";

std::string pathOf(std::size_t points) {
  std::string path = "[";
  for (std::size_t index = 0; index < points; ++index) path += std::string(index == 0 ? "" : ",") + R"({"x":1,"y":2})";
  return path + "]";
}

TEST(DragPathArguments, TheFirstFailingCheckDecidesTheMessage) {
  struct Case {
    std::string arguments;
    std::optional<std::string> refusal;  // none: decoded
  };
  const std::string argumentsInvalid = "browser.page.dragPath arguments invalid";
  const std::string pointInvalid = "browser.page.dragPath point invalid";
  const std::vector<Case> cases = {
      {"{" + kDragTarget + R"(, "path": [{"x": 1, "y": 2}]})", std::nullopt},
      {"{" + kDragTarget + R"(, "path": [{"x": 1.5, "y": 2}, {"x": 3, "y": 4}], "validateViewport": true,
          "modifiers": ["Shift"]})",
       std::nullopt},
      {"{" + kDragTarget + R"(, "path": []})", argumentsInvalid},
      {"{" + kDragTarget + R"(, "path": {"x": 1, "y": 2}})", argumentsInvalid},
      {"{" + kDragTarget + "}", argumentsInvalid},
      {"{" + kDragTarget + R"(, "path": [{"x": 1, "y": 2}], "button": "left"})", argumentsInvalid},
      {"[]", argumentsInvalid},
      {"{" + kDragTarget + R"(, "path": [{"x": 1, "y": 2, "z": 3}]})", pointInvalid},
      {"{" + kDragTarget + R"(, "path": [{"x": "1", "y": 2}]})", pointInvalid},
      {"{" + kDragTarget + R"(, "path": [{"x": 1}]})", pointInvalid},
      {"{" + kDragTarget + R"(, "path": [{"x": 1, "y": 2}, 3]})", pointInvalid},
      {"{" + kDragTarget + R"(, "path": [{"x": 1, "y": 2}], "validateViewport": false})",
       "browser.page.dragPath validateViewport must be true when present"},
      {"{" + kDragTarget + R"(, "path": [{"x": 1, "y": 2}], "validateViewport": "true"})",
       "browser.page.dragPath validateViewport must be true when present"},
      {"{" + kDragTarget + R"(, "path": [{"x": 1, "y": 2}], "modifiers": "Shift"})",
       "browser.page.move modifiers invalid"},
      {R"({"target": {"tabId": 7}, "path": [{"x": 1, "y": 2}]})", "page.dragPath target arguments invalid"},
      // A bad point is found before the target is looked at.
      {R"({"target": {}, "path": [{"x": 1}]})", pointInvalid},
      {"{" + kDragTarget + R"(, "path": )" + pathOf(1024) + "}", std::nullopt},
      {"{" + kDragTarget + R"(, "path": )" + pathOf(1025) + "}",
       "browser.page.dragPath path has more than 1024 points"},
  };
  for (const auto& c : cases) {
    const auto arguments = foundation::readJson(c.arguments);
    ASSERT_TRUE(arguments) << c.arguments;
    const auto decoded = decodeDragPathArguments(*arguments);
    if (c.refusal) {
      ASSERT_FALSE(decoded) << c.arguments;
      EXPECT_EQ(decoded.error(), BrowserProgramFailure::workerProtocolViolation(*c.refusal)) << c.arguments;
    } else {
      EXPECT_TRUE(decoded) << c.arguments << ": " << decoded.error().code();
    }
  }
}

TEST(DragPathArguments, DecodesThePathInOrderWithItsFlags) {
  const auto arguments = foundation::readJson("{" + kDragTarget +
                                              R"(, "path": [{"x": 1.5, "y": 2}, {"x": 3, "y": 4}],
      "validateViewport": true, "modifiers": ["Shift", "Alt"]})");
  const auto decoded = decodeDragPathArguments(*arguments);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, (BrowserPagePointerDragRequest{{"i", "c", 7}, {{1.5, 2}, {3, 4}}, 9, true}));
  const auto plain =
      decodeDragPathArguments(*foundation::readJson("{" + kDragTarget + R"(, "path": [{"x": 1, "y": 2}]})"));
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->validateViewport);
  EXPECT_EQ(plain->modifiers, 0);
}

}  // namespace
}  // namespace browser_provider
