#include "browser_provider/accessibility/canonical_model/browser_ax_canonical_normalizer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using Metadata = BrowserAXCanonicalDOMMetadata::ByBackendID;

std::expected<std::vector<BrowserAXCanonicalNode>, BrowserProgramFailure> normalized(
    const std::string& nodes, const Metadata& metadata = {}, std::string_view sourceKey = "tab:7",
    std::string_view frame = "F1") {
  const auto array = testJSON(nodes);
  const auto* entries = array.ifArray();
  EXPECT_NE(entries, nullptr) << nodes;
  if (entries == nullptr) return {};
  return BrowserAXCanonicalNormalizer::normalize(*entries, metadata, sourceKey, std::nullopt, frame);
}

std::string evidenceOf(const std::string& nodes, std::string_view sourceKey = "tab:7") {
  const auto result = normalized(nodes, {}, sourceKey);
  if (result) return "<normalized>";
  EXPECT_EQ(result.error().payloadAs<SnapshotInvalidPayload>().component, "browser.ax.canonical");
  return result.error().payloadAs<SnapshotInvalidPayload>().evidence;
}

// "id:parentIndex" for every node, in order.
std::string shapeOf(const std::string& nodes) {
  const auto result = normalized(nodes);
  if (!result) return result.error().payloadAs<SnapshotInvalidPayload>().evidence;
  std::string shape;
  for (const auto& node : *result) {
    shape += (shape.empty() ? "" : " ") + node.accessibilityNodeID.value_or("?") + ":" +
             std::to_string(node.parentIndex);
  }
  return shape;
}

std::string node(std::string_view id, bool ignored, std::string_view children, std::string_view extra = "") {
  return std::string(R"({"nodeId":")") + std::string(id) + R"(","ignored":)" + (ignored ? "true" : "false") +
         R"(,"childIds":[)" + std::string(children) + "]" + std::string(extra) + "}";
}

// A visible root with a chain of `ignored` ignored nodes and then a visible leaf.
std::string ignoredChain(std::size_t ignored) {
  std::string nodes = "[" + node("root", false, R"("i0")");
  for (std::size_t index = 0; index < ignored; ++index) {
    const auto next = index + 1 < ignored ? "\"i" + std::to_string(index + 1) + "\"" : std::string(R"("leaf")");
    nodes += "," + node("i" + std::to_string(index), true, next);
  }
  return nodes + "," + node("leaf", false, "") + "]";
}

// `count` visible nodes, each the only child of the one before.
std::string visibleChain(std::size_t count) {
  std::string nodes = "[";
  for (std::size_t index = 0; index < count; ++index) {
    const auto child = index + 1 < count ? "\"v" + std::to_string(index + 1) + "\"" : std::string();
    nodes += (index == 0 ? "" : ",") + node("v" + std::to_string(index), false, child);
  }
  return nodes + "]";
}

TEST(BrowserAXCanonicalNormalizer, DerivesParentsThroughIgnoredNodesInReplyOrder) {
  struct Case {
    std::string nodes;
    std::string shape;
  };
  const std::vector<Case> cases{
      {"[" + node("root", false, R"("a")") + "," + node("a", true, R"("b","c")") + "," + node("b", false, "") + "," +
           node("c", true, "") + "]",
       "root:-1 b:0"},
      // A child id that names no node is dropped; a node nobody lists is another root.
      {"[" + node("x", false, R"("nowhere")") + "," + node("y", false, "") + "]", "x:-1 y:-1"},
      // The reply's order is kept: a child listed before its parent points forward.
      {"[" + node("b", false, "") + "," + node("root", false, R"("b")") + "]", "b:1 root:-1"},
      // The same child reached twice from one parent.
      {"[" + node("p", false, R"("i1","i2")") + "," + node("i1", true, R"("c")") + "," + node("i2", true, R"("c")") +
           "," + node("c", false, "") + "]",
       "p:-1 c:0"},
      {R"([{"nodeId":"n","ignored":false,"backendDOMNodeId":null,"frameId":"F1"}])", "n:-1"},
      {ignoredChain(255), "root:-1 leaf:0"},
      {ignoredChain(256), "ignored-ancestor-cycle-or-depth"},
      {"[" + node("self", false, R"("self")") + "]", "ignored-ancestor-cycle-or-depth"},
      {"[" + node("p", false, R"("i")") + "," + node("i", true, R"("p")") + "]", "ignored-ancestor-cycle-or-depth"},
      {"[" + node("a", false, R"("b")") + "," + node("b", false, R"("a")") + "]", "parent-cycle-or-depth"},
      {"[" + node("p1", false, R"("c")") + "," + node("p2", false, R"("i")") + "," + node("i", true, R"("c")") + "," +
           node("c", false, "") + "]",
       "multiple-parents"},
  };
  for (const auto& testCase : cases) EXPECT_EQ(shapeOf(testCase.nodes), testCase.shape) << testCase.nodes;
  // 257 nodes: the last has 256 ancestors; one more is past the guard.
  EXPECT_EQ(shapeOf(visibleChain(257)).substr(0, 13), "v0:-1 v1:0 v2");
  EXPECT_EQ(shapeOf(visibleChain(258)), "parent-cycle-or-depth");
}

TEST(BrowserAXCanonicalNormalizer, ExpandsIgnoredNodesThatShareChildrenOncePerParent) {
  // 80 layers of two ignored nodes, each listing both nodes of the next layer: 2^80 paths to the leaf.
  std::string nodes = "[" + node("root", false, R"("a0","b0")");
  for (int layer = 0; layer < 80; ++layer) {
    const auto next = layer + 1 < 80 ? "\"a" + std::to_string(layer + 1) + "\",\"b" + std::to_string(layer + 1) + "\""
                                     : std::string(R"("leaf")");
    nodes += "," + node("a" + std::to_string(layer), true, next) + "," + node("b" + std::to_string(layer), true, next);
  }
  nodes += "," + node("leaf", false, "") + "]";
  EXPECT_EQ(shapeOf(nodes), "root:-1 leaf:0");
}

TEST(BrowserAXCanonicalNormalizer, RefusesRawNodesThatBreakARule) {
  struct Case {
    std::string nodes;
    std::string evidence;
  };
  const std::string longID(8193, 'n');
  const std::vector<Case> cases{
      {"[{}]", "source-node-invalid"},
      {"[1]", "source-node-invalid"},
      {R"([{"ignored":false}])", "source-node-invalid"},
      {R"([{"nodeId":"","ignored":false}])", "source-node-invalid"},
      {R"([{"nodeId":7,"ignored":false}])", "source-node-invalid"},
      {R"([{"nodeId":")" + longID + R"(","ignored":false}])", "source-node-invalid"},
      {R"([{"nodeId":"a"}])", "source-node-invalid"},
      {R"([{"nodeId":"a","ignored":"no"}])", "source-node-invalid"},
      {R"([{"nodeId":"a","ignored":false},{"nodeId":"a","ignored":true}])", "source-node-invalid"},
      {R"([{"nodeId":"a","ignored":false,"frameId":"F2"}])", "ax-node-frame-mismatch"},
      {R"([{"nodeId":"a","ignored":false,"frameId":3}])", "ax-node-frame-mismatch"},
      {R"([{"nodeId":"a","ignored":false,"backendDOMNodeId":0}])", "backend-identity-invalid"},
      {R"([{"nodeId":"a","ignored":false,"backendDOMNodeId":"4"}])", "backend-identity-invalid"},
      // An ignored node's backend id counts for uniqueness.
      {R"([{"nodeId":"a","ignored":true,"backendDOMNodeId":4},{"nodeId":"b","ignored":false,"backendDOMNodeId":4}])",
       "backend-identity-invalid"},
      {R"([{"nodeId":"a","ignored":false,"childIds":"b"}])", "children-invalid"},
      {R"([{"nodeId":"a","ignored":false,"childIds":["b","c"]}])", "children-invalid"},
      {R"([{"nodeId":"a","ignored":false,"childIds":[""]}])", "child-id-invalid"},
      {R"([{"nodeId":"a","ignored":false,"childIds":[2]}])", "child-id-invalid"},
      {R"([{"nodeId":"a","ignored":false,"name":{"value":"x","sources":{}}}])", "name-sources-invalid"},
      {R"([{"nodeId":"a","ignored":false,"name":{"value":"x","sources":["contents"]}}])", "name-source-invalid"},
      {R"([{"nodeId":"a","ignored":false,"properties":{}}])", "properties-invalid"},
      {R"([{"nodeId":"a","ignored":false,"properties":[{}]}])", "property-invalid"},
      {R"([{"nodeId":"a","ignored":false,"properties":[{"name":1}]}])", "property-invalid"},
      {R"([{"nodeId":"a","ignored":false,"properties":[{"name":"controls","value":{"relatedNodes":{}}}]}])",
       "related-nodes-invalid"},
      {R"([{"nodeId":"a","ignored":false,"properties":[{"name":"controls","value":{"relatedNodes":[3]}}]}])",
       "related-node-invalid"},
  };
  for (const auto& testCase : cases) EXPECT_EQ(evidenceOf(testCase.nodes), testCase.evidence) << testCase.nodes;
  EXPECT_EQ(evidenceOf("[]", ""), "scope-or-node-budget-invalid");
  EXPECT_EQ(evidenceOf("[]"), "<normalized>");
}

TEST(BrowserAXCanonicalNormalizer, TellsWhereTheNameCameFrom) {
  struct Case {
    std::string sources;
    std::optional<BrowserAXCanonicalNameSource> nameSource;
  };
  using Source = BrowserAXCanonicalNameSource;
  const std::vector<Case> cases{
      {R"([{"type":"attribute","attribute":"aria-label","superseded":true,"value":{"value":"A"}},)"
       R"({"type":"contents","value":{"value":"B"}}])",
       Source::contents},
      {R"([{"type":"relatedElement","attribute":"aria-labelledby"},)"
       R"({"type":"attribute","attribute":"aria-label","value":{"value":"Email"}}])",
       Source::attribute},
      {R"([{"type":"attribute","attribute":"placeholder","attributeValue":{"value":"Find"}}])", Source::placeholder},
      {R"([{"type":"attribute","attribute":"value","value":{"value":"Go"}}])", Source::value},
      {R"([{"type":"attribute","value":{"value":"Go"}}])", Source::attribute},
      {R"([{"type":"placeholder","value":null},{"type":"relatedElement","value":null}])", Source::placeholder},
      // A source that carries a value wins over an earlier one that only carries an attribute value.
      {R"([{"type":"placeholder","attributeValue":{"value":"p"}},{"type":"contents","value":{"value":"c"}}])",
       Source::contents},
      {R"([{"type":"contents","superseded":"yes","value":{"value":"c"}}])", Source::contents},
      {R"([{"type":"contents","superseded":true,"value":{"value":"c"}}])", std::nullopt},
      {R"([{"type":"title","value":{"value":"t"}}])", std::nullopt},
      {R"([{"value":{"value":"t"}}])", std::nullopt},
      {"[]", std::nullopt},
  };
  for (const auto& testCase : cases) {
    const auto result =
        normalized(R"([{"nodeId":"a","ignored":false,"name":{"value":"n","sources":)" + testCase.sources + "}}]");
    ASSERT_TRUE(result.has_value()) << testCase.sources;
    EXPECT_EQ(result->front().nameSource, testCase.nameSource) << testCase.sources;
  }
  const auto noSources = normalized(R"([{"nodeId":"a","ignored":false,"name":{"value":"n"}}])");
  ASSERT_TRUE(noSources.has_value());
  EXPECT_EQ(noSources->front().nameSource, std::nullopt);
}

TEST(BrowserAXCanonicalNormalizer, KeepsTheAllowedPropertiesThatCarrySomething) {
  const auto result = normalized(R"([{"nodeId":"a","ignored":false,"backendDOMNodeId":4,"childIds":["b"],
    "properties":[{"name":"hidden","value":{"value":true}},{"name":"checked","value":{"type":"tristate"}},
      {"name":"labelledby","value":{"relatedNodes":[{"backendDOMNodeId":99},{"backendDOMNodeId":"5"}]}},
      {"name":"controls","value":{"relatedNodes":[{"backendDOMNodeId":5},{"backendDOMNodeId":77,"idref":"gone"},
        {"backendDOMNodeId":-3,"text":"T"}]}},
      {"name":"level","value":{"value":1}},{"name":"level","value":{"value":2}},{"name":"level","value":{}},
      {"name":"focusable","value":true}]},
    {"nodeId":"b","ignored":false,"backendDOMNodeId":5}])",
                                 {{4, {false, "div", std::nullopt, {}}}, {5, {false, "div", std::nullopt, {}}}});
  ASSERT_TRUE(result.has_value());
  const BrowserAXCanonicalProperties expected{
      {"controls", {Json(nullptr), {{1, std::nullopt, std::nullopt}, {-1, std::nullopt, "gone"}, {-1, "T", std::nullopt}}}},
      {"level", {Json(2), {}}}};
  EXPECT_EQ(result->front().properties, expected);
}

TEST(BrowserAXCanonicalNormalizer, WithholdsTheTextOfCredentialFieldsAndOfEverythingInsideThem) {
  const BrowserAXCanonicalDOMMetadata credentialInput{true, "input", testJSON("[1.0,2.0,3.0,4.0]"), {{"id", "email"}}};
  const BrowserAXCanonicalDOMMetadata plainText{false, "#text", testJSON("[5.0,6.0,7.0,8.0]"), {{"class", "c"}}};
  const BrowserAXCanonicalDOMMetadata plainSelect{false, "select", std::nullopt, {{"id", "size"}}};
  const BrowserAXCanonicalDOMMetadata plainOption{false, "option", std::nullopt, {}};
  const Metadata metadata{{10, credentialInput}, {11, plainText}, {20, credentialInput}, {30, plainSelect},
                          {32, plainOption}};
  const auto result = normalized(R"([
    {"nodeId":"email","ignored":false,"backendDOMNodeId":10,"childIds":["text"],"role":{"value":"textbox"},
     "name":{"value":"Email address","sources":[{"type":"attribute","attribute":"aria-label","value":{"value":"x"}}]},
     "value":{"value":"secret@mail.test"},"description":{"value":"secret title"},
     "properties":[{"name":"valuetext","value":{"value":"secret@mail.test"}},{"name":"focusable","value":{"value":true}}]},
    {"nodeId":"text","ignored":false,"backendDOMNodeId":11,"childIds":["box"],"name":{"value":"secret@mail.test"},
     "value":{"value":"v"},"description":{"value":"d"},"properties":[{"name":"valuetext","value":{"value":"v"}}]},
    {"nodeId":"box","ignored":false,"name":{"value":"secret@mail.test"}},
    {"nodeId":"code","ignored":false,"backendDOMNodeId":20,"value":{"value":"482916"},
     "name":{"value":"482916","sources":[{"type":"attribute","attribute":"value","value":{"value":"482916"}}]}},
    {"nodeId":"shadow","ignored":false,"backendDOMNodeId":21,"name":{"value":"inner"},"value":{"value":"inner value"},
     "description":{"value":"inner description"}},
    {"nodeId":"select","ignored":false,"backendDOMNodeId":30,"childIds":["popup"],"name":{"value":"Size"}},
    {"nodeId":"popup","ignored":false,"backendDOMNodeId":31,"role":{"value":"MenuListPopup"},"childIds":["option"],
     "name":{"value":""},"value":{"value":"Large"},"description":{"value":"popup"}},
    {"nodeId":"option","ignored":false,"backendDOMNodeId":32,"name":{"value":"Large"}}])",
                                 metadata);
  ASSERT_TRUE(result.has_value()) << result.error().code();
  struct Expected {
    std::string nodeID;
    Json name;
    Json value;
    Json description;
    std::string dom;
  };
  const std::string onlyBounds = R"("className":null,"declaredRole":null,"hasAriaDescription":null,)"
                                 R"("identifier":null,"tagName":null})";
  const std::vector<Expected> expected{
      // The name from its aria-label stays; value, description and valuetext go.
      {"tab:7:F1:email", Json("Email address"), Json(nullptr), Json(nullptr), R"({"bounds":[1.0,2.0,3.0,4.0],)" + onlyBounds},
      // Inside a sensitive node nothing of the text is left, whatever the node's own metadata says.
      {"tab:7:F1:text", Json(nullptr), Json(nullptr), Json(nullptr), R"({"bounds":[5.0,6.0,7.0,8.0],)" + onlyBounds},
      {"tab:7:F1:box", Json(nullptr), Json(nullptr), Json(nullptr), "null"},
      // A name taken from the value goes with it.
      {"tab:7:F1:code", Json(nullptr), Json(nullptr), Json(nullptr), R"({"bounds":[1.0,2.0,3.0,4.0],)" + onlyBounds},
      // A DOM node without metadata counts as a credential; a name that is not its value stays.
      {"tab:7:F1:shadow", Json("inner"), Json(nullptr), Json(nullptr), "null"},
      {"tab:7:F1:select", Json("Size"), Json(nullptr), Json(nullptr),
       R"({"bounds":null,"className":null,"declaredRole":null,"hasAriaDescription":null,"identifier":"size",)"
       R"("tagName":"select"})"},
      // A plain select's popup keeps the options below it readable, its own text withheld.
      {"tab:7:F1:popup", Json(""), Json(nullptr), Json(nullptr), "null"},
      {"tab:7:F1:option", Json("Large"), Json(nullptr), Json(nullptr),
       R"({"bounds":null,"className":null,"declaredRole":null,"hasAriaDescription":null,"identifier":null,)"
       R"("tagName":null})"},
  };
  ASSERT_EQ(result->size(), expected.size());
  for (std::size_t index = 0; index < expected.size(); ++index) {
    const auto& node = (*result)[index];
    EXPECT_EQ(node.nodeID, expected[index].nodeID);
    EXPECT_EQ(node.name, expected[index].name) << node.nodeID;
    EXPECT_EQ(node.value, expected[index].value) << node.nodeID;
    EXPECT_EQ(node.description, expected[index].description) << node.nodeID;
    EXPECT_EQ(encodedData(node.dom), expected[index].dom) << node.nodeID;
    EXPECT_FALSE(node.properties.contains("valuetext")) << node.nodeID;
  }
  EXPECT_TRUE((*result)[0].properties.contains("focusable"));
}

TEST(BrowserAXCanonicalNormalizer, CarriesTheNodesIdentityAndItsReadableText) {
  const auto nodes = testJSON(R"([{"nodeId":"5","ignored":false,"backendDOMNodeId":8,"frameId":"F9",
    "role":{"type":"role","value":"button"},"chromeRole":{"type":"internalRole","value":9},
    "name":{"value":"Go"},"description":{"value":"Goes"},"value":{"value":"v"}}])");
  const auto result = BrowserAXCanonicalNormalizer::normalize(
      *nodes.ifArray(), {{8, {false, "button", std::nullopt, {{"role", "button"}}}}}, "T-1", "T-1", "F9");
  ASSERT_TRUE(result.has_value());
  BrowserAXCanonicalNode expected;
  expected.nodeID = "T-1:F9:5";
  expected.role = Json("button");
  expected.chromeRole = Json(9);
  expected.name = Json("Go");
  expected.description = Json("Goes");
  expected.value = Json("v");
  expected.dom = testJSON(R"({"bounds":null,"className":null,"declaredRole":"button","hasAriaDescription":null,)"
                          R"("identifier":null,"tagName":null})");
  expected.backendDOMNodeID = 8;
  expected.targetID = "T-1";
  expected.frameID = "F9";
  expected.accessibilityNodeID = "5";
  EXPECT_EQ(result->front(), expected);
}

}  // namespace
}  // namespace browser_provider
