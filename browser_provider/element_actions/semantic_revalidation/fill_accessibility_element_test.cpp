// The element's accessibility read: the answers of "Accessibility.getPartialAXTree" a browser may give, in
// shapes a real page rarely shows, and the one node they must name.
#include "browser_provider/element_actions/semantic_revalidation/fill_accessibility_element.hpp"

#include <gtest/gtest.h>

#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using Element = BrowserPageFillAXElement;

constexpr std::int64_t kRequested = 42;

std::string node(std::string_view members) {
  return R"({"nodeId": "7", "ignored": false, "backendDOMNodeId": 42)" + std::string(members) + "}";
}

std::string nodes(const std::vector<std::string>& entries) {
  std::string text = R"({"nodes": [)";
  for (std::size_t at = 0; at < entries.size(); ++at) text += (at == 0 ? "" : ", ") + entries[at];
  return text + "]}";
}

std::expected<Element, Failure> refused(std::string evidence) {
  return std::unexpected(
      Failure::pageFillFailed(BrowserPageFillFailureKind::accessibilityObservationInvalid, std::move(evidence), false));
}

TEST(FillAccessibilityElementRead, FindsTheRequestedNodeAndRefusesEveryOtherShape) {
  const std::string other = R"({"nodeId": "1", "ignored": true, "backendDOMNodeId": 9})";
  const auto named = [](std::string role, std::string name, bool disabled = false) {
    return std::expected<Element, Failure>(Element{"7", std::move(role), std::move(name), disabled});
  };
  const std::vector<std::string> sixtyThree(63, other);
  auto sixtyFour = sixtyThree;
  sixtyFour.push_back(node(R"(, "role": {"type": "role", "value": "textbox"})"));
  auto sixtyFive = sixtyFour;
  sixtyFive.push_back(other);
  struct Case {
    const char* name;
    std::string answer;
    std::expected<Element, Failure> expected;
  };
  const std::vector<Case> cases = {
      {"role and name", nodes({other, node(R"(, "role": {"value": "textbox"}, "name": {"value": "Email"})")}),
       named("textbox", "Email")},
      {"no role or name reads empty texts", nodes({node("")}), named("", "")},
      {"a whole number reads with .0, a boolean as its word",
       nodes({node(R"(, "role": {"value": 3}, "name": {"value": true})")}), named("3.0", "true")},
      {"fractions and large magnitudes in their shortest form",
       nodes({node(R"(, "role": {"value": 2.5}, "name": {"value": 1e300})")}), named("2.5", "1e+300")},
      {"64 entries are read", nodes(sixtyFour), named("textbox", "")},
      {"65 entries are refused before any is read", nodes(sixtyFive),
       refused("Accessibility.getPartialAXTree nodes invalid")},
      {"no nodes member", R"({"other": []})", refused("Accessibility.getPartialAXTree nodes invalid")},
      {"an empty object", "{}", refused("Accessibility.getPartialAXTree nodes invalid")},
      {"no entry", nodes({}), refused("requested accessibility node count invalid")},
      {"two entries of the node", nodes({node(""), node("")}), refused("requested accessibility node count invalid")},
      {"a fractional id is another node", nodes({R"({"nodeId": "7", "ignored": false, "backendDOMNodeId": 42.0})"}),
       refused("requested accessibility node count invalid")},
      {"a text id is another node", nodes({R"({"nodeId": "7", "ignored": false, "backendDOMNodeId": "42"})"}),
       refused("requested accessibility node count invalid")},
      {"an empty entry is another node", nodes({"{}", node("")}), named("", "")},
      {"an unrelated text entry spoils the read", nodes({node(""), R"("stray")"}),
       refused("Accessibility node is not an object")},
      {"an ignored node", nodes({R"({"nodeId": "7", "ignored": true, "backendDOMNodeId": 42})"}),
       refused("requested accessibility node shape invalid")},
      {"no ignored member", nodes({R"({"nodeId": "7", "backendDOMNodeId": 42})"}),
       refused("requested accessibility node shape invalid")},
      {"an empty node id", nodes({R"({"nodeId": "", "ignored": false, "backendDOMNodeId": 42})"}),
       refused("requested accessibility node shape invalid")},
      {"a role without value", nodes({node(R"(, "role": {"type": "role"})")}),
       refused("accessibility scalar shape invalid")},
      {"a role that is text", nodes({node(R"(, "role": "textbox")")}), refused("accessibility scalar shape invalid")},
      {"a null name", nodes({node(R"(, "name": {"value": null})")}), refused("accessibility scalar value invalid")},
      {"an array name", nodes({node(R"(, "name": {"value": []})")}), refused("accessibility scalar value invalid")},
      {"disabled", nodes({node(R"(, "properties": [{"name": "focusable", "value": 5},
                                                  {"name": "disabled", "value": {"value": true}}])")}),
       named("", "", true)},
      {"the first disabled entry decides",
       nodes({node(R"(, "properties": [{"name": "disabled", "value": {"value": false}},
                                       {"name": "disabled", "value": "later"}])")}),
       named("", "")},
      {"a disabled value that is no boolean",
       nodes({node(R"(, "properties": [{"name": "disabled", "value": {"value": "yes"}}])")}),
       refused("accessibility disabled property invalid")},
      {"properties that are no list", nodes({node(R"(, "properties": {})")}),
       refused("accessibility properties invalid")},
      {"a property without a name", nodes({node(R"(, "properties": [{"value": {"value": true}}])")}),
       refused("accessibility property shape invalid")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseFillAXNodes(testJSON(c.answer), kRequested), c.expected);
  }
}

TEST(FillAccessibilityElementRead, BoundsTheIdAndThePropertyList) {
  // An unsigned id past 64 signed bits is no id this read can have asked for.
  const auto huge = testJSON(R"({"nodes": [{"nodeId": "7", "ignored": false,
                                            "backendDOMNodeId": 18446744073709551615}]})");
  EXPECT_EQ(parseFillAXNodes(huge, -1), refused("requested accessibility node count invalid"));
  const auto properties = [](int count) {
    std::string list = "[";
    for (int at = 0; at < count; ++at) list += std::string(at == 0 ? "" : ",") + R"({"name": "busy"})";
    return testJSON(list + "]");
  };
  const auto full = properties(256);
  const auto over = properties(257);
  EXPECT_EQ(parseFillAXDisabled(&full), (std::expected<bool, Failure>(false)));
  EXPECT_EQ(parseFillAXDisabled(&over).error(), refused("accessibility properties invalid").error());
}

}  // namespace
}  // namespace browser_provider
