// The key press's accessibility read: its failures are the press's own, and its disabled flag counts only a
// "disabled" entry whose inner value is the boolean true, wherever it stands in a well-formed list.
#include "browser_provider/element_actions/semantic_revalidation/press_accessibility_element.hpp"

#include <gtest/gtest.h>

#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;

std::expected<bool, Failure> pressRefused(std::string evidence) {
  return std::unexpected(Failure::pagePressFailed(BrowserPagePressFailureKind::accessibilityObservationInvalid,
                                                  std::move(evidence), false, false));
}

TEST(PressAccessibilityElementRead, CountsOnlyATrueDisabledEntryAndRefusesMalformedLists) {
  struct Case {
    const char* properties;  // the member's JSON text; empty for no member
    std::expected<bool, Failure> expected;
  };
  const Case cases[] = {
      {"", false},
      {"[]", false},
      {R"([{"name": "disabled", "value": {"type": "boolean", "value": true}}])", true},
      {R"([{"name": "disabled", "value": {"type": "boolean", "value": false}}])", false},
      // A text "true" is not the boolean, and unlike the fill's read it is no failure.
      {R"([{"name": "disabled", "value": {"type": "string", "value": "true"}}])", false},
      {R"([{"name": "disabled", "value": {"value": false}}, {"name": "disabled", "value": {"value": true}}])", true},
      {R"([{"name": "focusable", "value": {"value": true}}, {"name": "disabled", "value": {"value": true}}])", true},
      // The walk goes to the end: a malformed entry after the deciding one still fails.
      {R"([{"name": "disabled", "value": {"value": true}}, {"name": "focusable"}])",
       pressRefused("accessibility property shape invalid")},
      // A relation property as chromium writes it for a labelled control: no inner value.
      {R"([{"name": "labelledby", "value": {"relatedNodes": [{"backendDOMNodeId": 19}], "type": "nodeList"}}])",
       false},
      {R"([{"name": "disabled", "value": {"type": "boolean"}}])", false},
      {R"([{"name": "focusable", "value": true}])", pressRefused("accessibility property shape invalid")},
      {R"([{"name": 3, "value": {"value": true}}])", pressRefused("accessibility property shape invalid")},
      {R"(["disabled"])", pressRefused("accessibility property shape invalid")},
      {"null", pressRefused("accessibility properties invalid")},
      {R"({"name": "disabled"})", pressRefused("accessibility properties invalid")},
  };
  for (const auto& c : cases) {
    const std::string text = *c.properties == '\0' ? "" : R"(, "properties": )" + std::string(c.properties);
    const auto answer = testJSON(R"({"nodes": [{"nodeId": "7", "ignored": false, "backendDOMNodeId": 42,)"
                                 R"( "role": {"value": "button"}, "name": {"value": "Send"})" +
                                 text + "}]}");
    auto read = parsePressAXNodes(answer, 42);
    if (c.expected) {
      ASSERT_TRUE(read) << c.properties << ": " << read.error().code();
      EXPECT_EQ(*read, (BrowserPagePressAXElement{"7", "button", "Send", *c.expected})) << c.properties;
    } else {
      EXPECT_EQ(read.error(), c.expected.error()) << c.properties;
    }
  }
}

TEST(PressAccessibilityElementRead, ReportsTheSharedNodeRulesAsPressFailures) {
  std::string many = R"({"nodes": [)";
  for (int index = 0; index < 65; ++index) many += std::string(index == 0 ? "" : ",") + R"({"backendDOMNodeId": 1})";
  many += "]}";
  const std::pair<std::string, std::string> cases[] = {
      {many, "Accessibility.getPartialAXTree nodes invalid"},
      {R"({"nodes": []})", "requested accessibility node count invalid"},
      {R"({"nodes": [{"nodeId": "7", "ignored": true, "backendDOMNodeId": 42}]})",
       "requested accessibility node shape invalid"},
      {R"({"nodes": ["text", {"nodeId": "7", "ignored": false, "backendDOMNodeId": 42}]})",
       "Accessibility node is not an object"},
  };
  for (const auto& [answer, evidence] : cases) {
    auto read = parsePressAXNodes(testJSON(answer), 42);
    ASSERT_FALSE(read) << evidence;
    EXPECT_EQ(read.error(), pressRefused(evidence).error());
  }
}

}  // namespace
}  // namespace browser_provider
