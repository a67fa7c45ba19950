#include "app/computer_use/request_model/computer_accessibility_capabilities.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/request_model/testing/json_text.hpp"

namespace wayfern {
namespace {

using wayfern::testing::text;

std::string renderedCapabilities(const ComputerAccessibilityCapabilities& capabilities) {
  foundation::JsonObject object{{"description", "button"}};
  capabilities.insertJSON(object);
  return text(foundation::Json(std::move(object)));
}

ComputerAccessibilitySettableAttribute attribute(std::string name, ComputerAccessibilityValueType type,
                                                 std::string status, std::optional<std::int64_t> code = {}) {
  return ComputerAccessibilitySettableAttribute{std::move(name), type, std::move(status), std::nullopt, code};
}

TEST(ComputerAccessibilityCapabilities, InsertsOnlyWhatItHas) {
  using Type = ComputerAccessibilityValueType;
  const std::pair<ComputerAccessibilityCapabilities, std::string> cases[] = {
      {{}, R"({"description":"button"})"},
      {{{"AXShowMenu", "AXPress", "AX Press", "press"}, {}, {}},
       R"({"actions":["press","showMenu"],"description":"button"})"},
      {{{"AX Press"}, {}, {}}, R"({"description":"button"})"},
      {{{}, {attribute("AXValue", Type::string, "available")}, {}},
       R"({"description":"button","settableAttributes":{"AXValue":"string"}})"},
      {{{}, {attribute("AXValue", Type::string, "noValue", -25212)}, {}},
       R"({"attributeEvidence":{"AXValue":{"nativeCode":-25212,"valueReadStatus":"noValue"}},"description":"button","settableAttributes":{"AXValue":"string"}})"},
      {{{}, {attribute("AXFocused", Type::unknown, "available")}, {}},
       R"({"attributeEvidence":{"AXFocused":{"decisionRequired":true,"valueReadStatus":"available"}},"description":"button","settableAttributes":{"AXFocused":"unknown"}})"},
      {{{}, {attribute("AXSize", Type::unsupported, "readFailed", 0)}, {}},
       R"({"attributeEvidence":{"AXSize":{"adapterStatus":"notImplemented","nativeCode":0,"valueReadStatus":"readFailed"}},"description":"button","settableAttributes":{"AXSize":"unsupported"}})"},
      {{{}, {}, {ComputerAccessibilityPageScrollDirection::down, ComputerAccessibilityPageScrollDirection::up}},
       R"({"description":"button","pageScroll":["down","up"]})"},
  };
  for (const auto& [capabilities, expected] : cases) EXPECT_EQ(renderedCapabilities(capabilities), expected);
}

TEST(ComputerAccessibilitySettableAttribute, EvidenceCarriesTheNativeType) {
  ComputerAccessibilitySettableAttribute read{"AXValue", ComputerAccessibilityValueType::string, "available",
                                              "CFString", std::nullopt};
  EXPECT_EQ(text(read.evidenceJSONValue()), R"({"nativeType":"CFString","valueReadStatus":"available"})");
}

}  // namespace
}  // namespace wayfern
