#include "app/computer_use/accessibility_reader/accessibility_value_rendering.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/json/json_text.hpp"
#include "platform/accessibility/testing/accessibility_printing.hpp"

namespace wayfern {
namespace {

using platform::AccessibilityValue;
using namespace std::chrono_literals;

struct RenderingCase {
  std::string name;
  AccessibilityValue value;
  std::string typeName;
  std::optional<std::string> text;
  std::optional<std::string> json;  // written JSON text
  ComputerAccessibilityValueType type;
};

TEST(AccessibilityValueRendering, EveryKindHasItsNameTextStructureAndType) {
  using Type = ComputerAccessibilityValueType;
  const platform::AccessibilityDate date = std::chrono::sys_days{std::chrono::year{2024} / 1 / 2} + 3h + 4min + 5s + 678ms;
  const std::vector<RenderingCase> cases{
      {"boolean", AccessibilityValue::boolean(true), "boolean", "1", std::nullopt, Type::boolean},
      {"string", AccessibilityValue::string("a b"), "string", "a b", std::nullopt, Type::string},
      {"integer", AccessibilityValue::integer(-3), "number", "-3", std::nullopt, Type::number},
      {"real", AccessibilityValue::real(0.25), "number", "0.25", std::nullopt, Type::number},
      {"date", AccessibilityValue::date(date), "date", "2024-01-02T03:04:05.678Z", std::nullopt, Type::date},
      {"url", AccessibilityValue::url("https://a.test/"), "url", "https://a.test/", std::nullopt, Type::unsupported},
      {"attributed", AccessibilityValue::attributedString("bold"), "attributedString", "bold", std::nullopt,
       Type::unsupported},
      {"element", AccessibilityValue::element({1, "p", "/e"}), "element", std::nullopt, std::nullopt, Type::unsupported},
      {"dictionary", AccessibilityValue::dictionary({}), "dictionary", std::nullopt, std::nullopt, Type::unsupported},
      {"data", AccessibilityValue::data({1, 2}), "data", std::nullopt, std::nullopt, Type::unsupported},
      {"point", AccessibilityValue::point({1.5, 2}), "point", std::nullopt, R"({"x":1.5,"y":2.0})", Type::point},
      {"infinite point", AccessibilityValue::point({INFINITY, 2}), "point", std::nullopt, std::nullopt, Type::point},
      {"size", AccessibilityValue::size({3, 4}), "size", std::nullopt, R"({"height":4.0,"width":3.0})", Type::size},
      {"negative rect", AccessibilityValue::rect({10, 20, -30, 40}), "rect", std::nullopt,
       R"({"height":40.0,"width":30.0,"x":10.0,"y":20.0})", Type::rect},
      {"range", AccessibilityValue::range({2, 5}), "range", std::nullopt, R"({"length":5,"location":2})", Type::range},
      {"ranges", AccessibilityValue::array({AccessibilityValue::range({0, 1}), AccessibilityValue::range({3, 2})}),
       "array", std::nullopt, R"([{"length":1,"location":0},{"length":2,"location":3}])", Type::ranges},
      {"range and string", AccessibilityValue::array({AccessibilityValue::range({0, 1}), AccessibilityValue::string("x")}),
       "array", std::nullopt, std::nullopt, Type::unsupported},
      {"empty array", AccessibilityValue::array({}), "array", std::nullopt, std::nullopt, Type::unsupported},
      {"error", AccessibilityValue::error(platform::AccessibilityError::noValue), "axError", std::nullopt, std::nullopt,
       Type::unsupported},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(accessibilityValueTypeName(testCase.value), testCase.typeName) << testCase.name;
    EXPECT_EQ(accessibilityScalarValueText(testCase.value), testCase.text) << testCase.name;
    const auto json = accessibilityStructuredValueJSON(testCase.value);
    EXPECT_EQ(json ? std::optional(foundation::writeJson(*json).value()) : std::nullopt, testCase.json) << testCase.name;
    EXPECT_EQ(computerAccessibilityValueType(testCase.value), testCase.type) << testCase.name;
  }
}

}  // namespace
}  // namespace wayfern
