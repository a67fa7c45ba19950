// Reading a click element's accessibility node from answers of every shape, including the ones a real
// browser does not give: too many nodes, the node twice, missing or malformed members.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_provider/locator/click_sequence/click_accessibility_node.hpp"
#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using foundation::Json;

Failure axObservationInvalid(std::string evidence) {
  return Failure::pageClickFailed(BrowserPageClickFailureKind::accessibilityObservationInvalid, std::move(evidence),
                                  false, false);
}

TEST(ClickAccessibilityNode, ScalarTextReadsEachValueKind) {
  struct Case {
    const char* value;  // nullptr: absent
    std::expected<std::string, Failure> text;
  };
  const auto shape = std::unexpected(axObservationInvalid("accessibility scalar shape invalid"));
  const auto invalid = std::unexpected(axObservationInvalid("accessibility scalar value invalid"));
  const Case cases[] = {
      {nullptr, ""},
      {R"({"type":"computedString","value":"Save"})", "Save"},
      {R"({"value":3})", "3.0"},
      {R"({"value":-0.25})", "-0.25"},
      {R"({"value":1e16})", "1e+16"},
      {R"({"value":true})", "true"},
      {R"({"value":false})", "false"},
      {R"({})", shape},
      {R"({"type":"string"})", shape},
      {R"("Save")", shape},
      {R"({"value":null})", invalid},
      {R"({"value":{"value":"x"}})", invalid},
      {R"({"value":[]})", invalid},
  };
  for (const auto& test : cases) {
    const Json value = test.value != nullptr ? testJSON(test.value) : Json();
    EXPECT_EQ(accessibilityScalarText(test.value != nullptr ? &value : nullptr), test.text)
        << (test.value ? test.value : "absent");
  }
}

TEST(ClickAccessibilityNode, DisabledPropertyNeedsABooleanValue) {
  struct Case {
    std::string properties;  // empty: absent
    std::expected<bool, Failure> disabled;
  };
  const auto notBoolean = std::unexpected(axObservationInvalid("accessibility disabled property is not boolean"));
  const auto shape = std::unexpected(axObservationInvalid("accessibility property shape invalid"));
  std::string tooMany = "[";
  for (int i = 0; i < 257; ++i) tooMany += std::string(i ? "," : "") + R"({"name":"focusable","value":{"value":true}})";
  tooMany += "]";
  const Case cases[] = {
      {"", false},
      {"[]", false},
      {R"([{"name":"disabled","value":{"type":"boolean","value":true}}])", true},
      {R"([{"name":"disabled","value":{"type":"boolean","value":false}},{"name":"focusable","value":{"value":1}}])",
       false},
      {R"([{"name":"disabled","value":{"value":false}},{"name":"disabled","value":{"value":true}}])", true},
      {R"([{"name":"disabled","value":{"value":"true"}}])", notBoolean},
      {R"([{"name":"disabled","value":{}}])", notBoolean},
      {R"([{"name":"disabled"}])", notBoolean},
      {R"([{"value":{"value":true}}])", shape},
      {R"([{}])", shape},
      {R"([{"name":3}])", shape},
      {R"({"name":"disabled"})", std::unexpected(axObservationInvalid("accessibility properties invalid"))},
      {tooMany, std::unexpected(axObservationInvalid("accessibility properties invalid"))},
  };
  for (const auto& test : cases) {
    const Json properties = test.properties.empty() ? Json() : testJSON(test.properties);
    EXPECT_EQ(accessibilityDisabledProperty(test.properties.empty() ? nullptr : &properties), test.disabled)
        << test.properties.substr(0, 80);
  }
}

std::string node(std::string members) { return "{" + members + "}"; }
const std::string kRequested = R"("backendDOMNodeId":41,"ignored":false,"nodeId":"7","role":{"value":"button"})";

TEST(ClickAccessibilityNode, TheRequestedNodeIsFoundOnceAmongAtMostSixtyFourNodes) {
  std::string sixtyFour;
  for (int i = 0; i < 63; ++i) sixtyFour += node(R"("backendDOMNodeId":)" + std::to_string(100 + i)) + ",";
  const BrowserPageClickAXElement button{"7", "button", "", false};
  const auto nodesInvalid = std::unexpected(axObservationInvalid("Accessibility.getPartialAXTree nodes invalid"));
  const auto count = std::unexpected(axObservationInvalid("requested accessibility node count invalid"));
  struct Case {
    std::string answer;
    std::expected<BrowserPageClickAXElement, Failure> element;
  };
  const Case cases[] = {
      {R"({"nodes":[)" + node(kRequested) + "]}", button},
      {R"({"nodes":[)" + sixtyFour + node(kRequested) + "]}", button},
      {R"({"nodes":[)" + sixtyFour + node(kRequested) + "," + node(R"("backendDOMNodeId":9)") + "]}", nodesInvalid},
      {R"({"nodes":[)" + node(kRequested) + "," + node(kRequested) + "]}", count},
      {R"({"nodes":[]})", count},
      // Ids that are not the requested one, or no integer, leave the node aside unchecked.
      {R"({"nodes":[{"backendDOMNodeId":"41"},{"backendDOMNodeId":41.0},{"backendDOMNodeId":18446744073709551615}]})",
       count},
      {R"({"nodes":[3]})", std::unexpected(axObservationInvalid("Accessibility node is not an object"))},
      {R"({"nodes":[{"backendDOMNodeId":41,"nodeId":"7"}]})",
       std::unexpected(axObservationInvalid("requested accessibility node is ignored"))},
      {R"({"nodes":[{"backendDOMNodeId":41,"ignored":"false","nodeId":"7"}]})",
       std::unexpected(axObservationInvalid("requested accessibility node is ignored"))},
      {R"({"nodes":[{"backendDOMNodeId":41,"ignored":false,"nodeId":""}]})",
       std::unexpected(axObservationInvalid("requested accessibility nodeId invalid"))},
      {R"({"nodes":[{"backendDOMNodeId":41,"ignored":false,"nodeId":")" + std::string(8193, 'n') + R"("}]})",
       std::unexpected(axObservationInvalid("requested accessibility nodeId invalid"))},
      {R"({"nodes":[{"backendDOMNodeId":41,"ignored":false,"nodeId":"7","name":{"value":3},)"
       R"("properties":[{"name":"disabled","value":{"value":true}}]}]})",
       BrowserPageClickAXElement{"7", "", "3.0", true}},
      {R"({})", nodesInvalid},
      {R"({"nodes":{}})", nodesInvalid},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(readRequestedAXNode(testJSON(test.answer), 41), test.element) << test.answer.substr(0, 120);
  }
}

}  // namespace
}  // namespace browser_provider
