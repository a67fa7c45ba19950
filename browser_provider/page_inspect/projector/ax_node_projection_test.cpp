// Accessibility nodes projected into inspection elements: inconsistent trees refused with their evidence,
// repeated nodes dropped, states, value previews, bounds and the sibling limit.
#include <gtest/gtest.h>

#include "browser_provider/page_inspect/projector/corvane_zurirevi_page_snapshot_projector.hpp"
#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Projector = CorvaneZurireviPageSnapshotProjector;

std::string evidenceOfFailure(const BrowserProgramFailure& failure) {
  if (failure.kind() != BrowserProgramFailure::Case::pageSnapshotInvalid) return failure.code();
  const auto& payload = failure.payloadAs<SnapshotInvalidPayload>();
  EXPECT_EQ(payload.component, "Accessibility.getFullAXTree");
  return payload.evidence;
}

// The evidence of a failure, the code of any other, or "ok".
template <class T>
std::string evidenceOf(const std::expected<T, BrowserProgramFailure>& read) {
  return read ? "ok" : evidenceOfFailure(read.error());
}

// Every step a capture takes over a node list.
std::expected<std::vector<PageInspectNode>, BrowserProgramFailure> project(
    std::string_view nodes, PageInspectTruncation* truncation = nullptr,
    const Projector::LayoutBounds& bounds = {}, const Projector::NodeNames& names = {}) {
  auto read = Projector::readAXNodes(testJSON(R"({"nodes": )" + std::string(nodes) + "}"));
  if (!read) return std::unexpected(read.error());
  auto unique = Projector::uniqueAXNodes(*read);
  if (!unique) return std::unexpected(unique.error());
  PageInspectTruncation own;
  return Projector::projectNodes(*unique, bounds, names, {}, truncation != nullptr ? *truncation : own);
}

Json plainNode(const std::string& id, std::optional<std::string> parent = std::nullopt) {
  JsonObject node{{"nodeId", id}, {"ignored", false}, {"role", JsonObject{{"value", "listitem"}}}};
  if (parent) node.emplace("parentId", *parent);
  return node;
}

TEST(PageInspectAXProjection, RefusesInconsistentTreesWithTheirEvidence) {
  const std::string longID(8'193, 'n');
  const std::pair<std::string, std::string_view> cases[] = {
      {R"([{"nodeId": "1", "ignored": false}, {"nodeId": "1", "ignored": true}])",
       "conflicting-duplicate-node-identity"},
      {R"([{"nodeId": "", "ignored": false}])", "node-id-invalid"},
      {R"([{"nodeId": 5, "ignored": false}])", "node-id-invalid"},
      {R"(["5"])", "node-id-invalid"},
      {R"([{"nodeId": ")" + longID + R"(", "ignored": false}])", "node-id-invalid"},
      {R"([{"nodeId": "1", "ignored": false, "childIds": ["2"]}, {"nodeId": "3", "ignored": false, "childIds": ["2"]},
          {"nodeId": "2", "ignored": false}])",
       "child-has-multiple-parents"},
      {R"([{"nodeId": "1", "ignored": false, "childIds": ["2"]}, {"nodeId": "2", "ignored": false, "parentId": "3"}])",
       "parent-relationship-mismatch"},
      {R"([{"nodeId": "1", "ignored": false, "childIds": "2"}])", "child-ids-invalid-or-oversized"},
      {R"([{"nodeId": "1", "ignored": false, "childIds": [""]}])", "child-id-invalid"},
      {R"([{"nodeId": "2", "ignored": false, "parentId": 3}])", "parent-id-invalid"},
      {R"([{"nodeId": "1"}])", "node-shape-invalid"},
      {R"([{"nodeId": "1", "ignored": "no"}])", "node-shape-invalid"},
      {R"([{"nodeId": "1", "ignored": false, "backendDOMNodeId": 0}])", "backend-node-id-invalid"},
      {R"([{"nodeId": "1", "ignored": false, "backendDOMNodeId": 2.0}])", "backend-node-id-invalid"},
      {R"([{"nodeId": "1", "ignored": false, "role": {"type": "role"}}])", "ax-value-invalid"},
      {R"([{"nodeId": "1", "ignored": false, "name": {"value": [1]}}])", "ax-value-invalid"},
      {R"([{"nodeId": "1", "ignored": false, "value": {"type": "string"}}])", "ax-value-invalid"},
      {R"([{"nodeId": "1", "ignored": false, "properties": {}}])", "properties-invalid-or-oversized"},
      {R"([{"nodeId": "1", "ignored": false, "properties": [{"name": "busy"}]}])", "property-shape-invalid"},
      {R"([{"nodeId": "1", "ignored": false, "properties": [{"name": "checked", "value": "true"}]}])",
       "property-value-invalid"},
      {R"({"nodes": 3})", "nodes-missing"},
  };
  for (const auto& [nodes, evidence] : cases) EXPECT_EQ(evidenceOf(project(nodes)), evidence) << nodes;
  EXPECT_EQ(evidenceOf(Projector::readAXNodes(testJSON(R"({"other": []})"))), "nodes-missing");
  EXPECT_EQ(evidenceOf(Projector::readAXNodes(Json(JsonObject{{"nodes", JsonArray(100'001, Json(1))}}))),
            "browserProgram.resourceLimit");
  // An ignored node is read no further than its flag; an 8,192-byte id is an id.
  EXPECT_EQ(evidenceOf(project(R"([{"nodeId": "1", "ignored": true, "backendDOMNodeId": 0}])")), "ok");
  EXPECT_EQ(evidenceOf(project(R"([{"nodeId": ")" + std::string(8'192, 'n') + R"(", "ignored": false}])")), "ok");
}

TEST(PageInspectAXProjection, DropsRepeatedNodesButCountsThemAsReceived) {
  const auto received = Projector::readAXNodes(testJSON(
      R"({"nodes": [{"nodeId": "5", "ignored": false}, {"nodeId": "6", "ignored": true},
                    {"ignored": false, "nodeId": "5"}]})"));
  ASSERT_TRUE(received);
  EXPECT_EQ(received->size(), 3u);
  const auto unique = Projector::uniqueAXNodes(*received);
  ASSERT_TRUE(unique);
  ASSERT_EQ(unique->size(), 2u);
  EXPECT_EQ(*(*unique)[1].findString("nodeId"), "6");
  EXPECT_EQ(evidenceOf(project("[]")), "ok");

  // A repeat early in the list moves the nodes after it forward; later repeats of those are still known.
  struct Case {
    std::string_view nodes;
    std::string_view expected;  // the kept ids, or the evidence of a refusal
  };
  const Case cases[] = {
      {R"([{"nodeId": "5"}, {"nodeId": "5"}, {"nodeId": "6", "ignored": true}, {"nodeId": "7"},
          {"ignored": true, "nodeId": "6"}, {"nodeId": "7"}])",
       "5 6 7"},
      {R"([{"nodeId": "5"}, {"nodeId": "5"}, {"nodeId": "6", "ignored": true}, {"nodeId": "6", "ignored": false}])",
       "conflicting-duplicate-node-identity"},
  };
  for (const auto& test : cases) {
    auto nodes = Projector::readAXNodes(testJSON(R"({"nodes": )" + std::string(test.nodes) + "}"));
    ASSERT_TRUE(nodes);
    const auto kept = Projector::uniqueAXNodes(std::move(*nodes));
    std::string ids;
    for (const auto& node : kept.value_or(std::vector<Json>{})) {
      ids += (ids.empty() ? "" : " ") + *node.findString("nodeId");
    }
    EXPECT_EQ(kept ? ids : evidenceOf(kept), test.expected) << test.nodes;
  }
}

TEST(PageInspectAXProjection, MakesElementsWithStatesPreviewsBoundsAndEligibility) {
  const auto nodes = project(R"([
      {"nodeId": "1", "ignored": false, "backendDOMNodeId": 4, "role": {"type": "role", "value": "textbox"},
       "name": {"value": "Email"}, "value": {"value": ""}, "chromeRole": {"type": "internalRole", "value": 20},
       "properties": [{"name": "disabled", "value": {"value": false}}, {"name": "focusable", "value": {"value": true}},
                      {"name": "level", "value": {"value": 2}}, {"name": "settable", "value": {"value": true}},
                      {"name": "focusable", "value": {"value": true}}, {"name": "hidden", "value": {"value": false}},
                      {"name": "checked", "value": {"value": "mixed"}}, {"name": "pressed", "value": {"value": false}},
                      {"name": "describedby", "value": 3}]},
      {"nodeId": "2", "ignored": false, "backendDOMNodeId": 99, "value": {"value": null}},
      {"nodeId": "3", "ignored": false, "value": {"value": 3.0}, "name": {"value": 2.5},
       "properties": [{"name": "expanded", "value": {"value": false}}]}])",
                             nullptr, {{4, PageInspectBounds{1, 2, 3, 4}}}, {{4, "INPUT"}});
  ASSERT_TRUE(nodes) << evidenceOf(nodes);
  ASSERT_EQ(nodes->size(), 3u);
  const auto& field = (*nodes)[0];
  EXPECT_EQ(field.reference, (BrowserPageNodeReference{"1", 4, "textbox", "Email"}));
  EXPECT_EQ(field.valuePreview, "");
  EXPECT_EQ(field.states,
            (std::vector<std::string>{"checked:mixed", "enabled", "focusable", "level:2", "pressed:false"}));
  EXPECT_EQ(field.bounds, (PageInspectBounds{1, 2, 3, 4}));
  EXPECT_EQ(field.valueEligibility, testJSON(R"({"role": "textbox", "chromeRole": 20, "tagName": "INPUT",
                                                  "settable": true})"));
  const auto& bare = (*nodes)[1];
  EXPECT_EQ(bare.role, "unknown");
  EXPECT_EQ(bare.name, "");
  EXPECT_EQ(bare.valuePreview, std::nullopt);
  EXPECT_EQ(bare.bounds, std::nullopt);
  EXPECT_EQ(bare.valueEligibility, testJSON(R"({"role": "unknown", "settable": false})"));
  EXPECT_EQ((*nodes)[2].valuePreview, "3.0");
  EXPECT_EQ((*nodes)[2].name, "2.5");
  EXPECT_EQ((*nodes)[2].states, std::vector<std::string>{"collapsed"});
}

TEST(PageInspectAXProjection, CutsLongStateValuesOnWholeCharacters) {
  const auto stateOf = [](const std::string& value) {
    auto text = Projector::stateText("autocomplete", Json(JsonObject{{"value", value}}));
    return text && *text ? **text : std::string("none");
  };
  EXPECT_EQ(stateOf(std::string(300, 'a')), "autocomplete:" + std::string(256, 'a'));
  // "é" is two bytes; one starting at byte 256 is left out whole.
  EXPECT_EQ(stateOf(std::string(255, 'a') + "\xC3\xA9" + "b"), "autocomplete:" + std::string(255, 'a'));
  EXPECT_EQ(Projector::utf8Prefix("abc", 0), "");
  EXPECT_EQ(Projector::utf8Prefix("abc", 3), "abc");
  EXPECT_EQ(Projector::scalarText(Json(JsonArray{})), std::nullopt);
  EXPECT_EQ(Projector::scalarText(Json(true)), "true");
  EXPECT_EQ(Projector::scalarText(Json(std::uint64_t{18'446'744'073'709'551'615u})), "18446744073709551615");
  EXPECT_EQ(Projector::scalarText(Json(0.1)), "0.1");
}

TEST(PageInspectAXProjection, EmitsAtMostFiveHundredElementsPerParent) {
  // A list of 600 items, each with one child: the first 500 items are kept, and the children of the 100
  // left out are still emitted, each the one child of its parent.
  JsonArray nodes{Json(JsonObject{{"nodeId", "list"}, {"ignored", false}})};
  JsonArray childIDs;
  for (int i = 0; i < 600; ++i) childIDs.emplace_back("item" + std::to_string(i));
  nodes[0].ifObject()->emplace("childIds", childIDs);
  for (int i = 0; i < 600; ++i) {
    nodes.push_back(plainNode("item" + std::to_string(i)));
    nodes.push_back(plainNode("text" + std::to_string(i), "item" + std::to_string(i)));
  }
  PageInspectTruncation truncation;
  auto text = encodedData(Json(JsonObject{{"nodes", nodes}}));
  auto read = Projector::readAXNodes(testJSON(*text));
  auto projected = Projector::projectNodes(*Projector::uniqueAXNodes(*read), {}, {}, {}, truncation);
  ASSERT_TRUE(projected) << evidenceOf(projected);
  EXPECT_EQ(projected->size(), 1u + 500u + 600u);
  EXPECT_EQ(truncation.reasons, std::set{PageInspectTruncationReason::siblingElementLimit});
  EXPECT_EQ((*projected)[999].reference.accessibilityNodeID, "item499");
  EXPECT_EQ(projected->back().reference.accessibilityNodeID, "text599");

  // 501 nodes without any parent share "<root>"; an ignored parent still counts its children.
  JsonArray roots;
  for (int i = 0; i < 501; ++i) roots.push_back(plainNode("r" + std::to_string(i)));
  PageInspectTruncation rootTruncation;
  EXPECT_EQ(Projector::projectNodes(roots, {}, {}, {}, rootTruncation)->size(), 500u);
  EXPECT_FALSE(rootTruncation.reasons.empty());
  JsonArray underIgnored{Json(JsonObject{{"nodeId", "hidden"}, {"ignored", true}})};
  for (int i = 0; i < 501; ++i) underIgnored.push_back(plainNode("c" + std::to_string(i), "hidden"));
  PageInspectTruncation ignoredTruncation;
  EXPECT_EQ(Projector::projectNodes(underIgnored, {}, {}, {}, ignoredTruncation)->size(), 500u);
}

TEST(PageInspectAXProjection, WithholdsTheValueTextsOfCredentialInputs) {
  // The DOM snapshot's inputs: a one-time code (4), a city (5), and a division named like a password (6).
  const std::vector<std::string> strings{"INPUT", "DIV", "autocomplete", "one-time-code", "name", "city", "id",
                                         "password"};
  const auto document = testJSON(R"({"nodes": {"backendNodeId": [4, 5, 6], "nodeName": [0, 0, 1],
                                                "attributes": [[2, 3], [4, 5], [6, 7]]}})");
  const auto credentials = Projector::readCredentialInputs(*document.ifObject(), strings);
  EXPECT_FALSE(credentials.unknown);
  EXPECT_EQ(credentials.backendDOMNodeIDs, (std::unordered_set<std::int64_t>{4}));
  // Unreadable attributes make every input a credential input; unreadable elements make none known.
  EXPECT_EQ(Projector::readCredentialInputs(
                *testJSON(R"({"nodes": {"backendNodeId": [4, 5, 6], "nodeName": [0, 0, 1]}})").ifObject(), strings)
                .backendDOMNodeIDs,
            (std::unordered_set<std::int64_t>{4, 5}));
  EXPECT_TRUE(Projector::readCredentialInputs(*testJSON(R"({"nodes": {"backendNodeId": [4]}})").ifObject(), strings)
                  .unknown);

  const std::string tree = R"([
      {"nodeId": "1", "ignored": false, "backendDOMNodeId": 4, "role": {"value": "textbox"}, "name": {"value": "Code"},
       "value": {"value": "428193"}, "childIds": ["2"]},
      {"nodeId": "2", "ignored": true, "childIds": ["3"]},
      {"nodeId": "3", "ignored": false, "role": {"value": "StaticText"}, "name": {"value": "428193"}},
      {"nodeId": "4", "ignored": false, "backendDOMNodeId": 5, "role": {"value": "textbox"}, "name": {"value": "City"},
       "value": {"value": "Lyon"}}])";
  const auto read = Projector::readAXNodes(testJSON(R"({"nodes": )" + tree + "}"));
  PageInspectTruncation truncation;
  const auto projected = Projector::projectNodes(*read, {}, {}, credentials, truncation);
  ASSERT_TRUE(projected) << evidenceOf(projected);
  ASSERT_EQ(projected->size(), 3u);
  EXPECT_EQ((*projected)[0].name, "Code");
  EXPECT_EQ((*projected)[0].valuePreview, std::nullopt);
  EXPECT_EQ((*projected)[1].name, "");
  EXPECT_EQ((*projected)[1].reference.name, "");
  EXPECT_EQ((*projected)[2].valuePreview, "Lyon");
  // Nothing known of the elements: every text-entry control is withheld.
  const auto unknown = Projector::projectNodes(*read, {}, {}, {{}, true}, truncation);
  EXPECT_EQ((*unknown)[2].valuePreview, std::nullopt);
}

}  // namespace
}  // namespace browser_provider
