#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "browser_provider/locator/plan/browser_locator_plan.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

Json parsed(const std::string& text) {
  auto value = decodeBrowserProgramJSON(text);
  EXPECT_TRUE(value) << text;
  return value ? Json(*value) : Json();
}

// The message of the refusal, or "" when the plan passes.
std::string verdict(const Json& plan) {
  auto validated = BrowserLocatorPlan::validated(plan);
  if (validated) return "";
  EXPECT_EQ(validated.error().code(), "browserProgram.workerProtocolViolation");
  return validated.error().payloadAs<std::string>();
}

Json css() { return JsonObject{{"kind", "css"}, {"selector", "main"}}; }

// `levels` "nth" nodes above one css node: the css node is `levels` deeper than the chain's top.
Json chain(int levels, Json bottom = css()) {
  Json node = std::move(bottom);
  for (int level = 0; level < levels; ++level) node = JsonObject{{"kind", "nth"}, {"base", node}, {"index", 0}};
  return node;
}

// A plan of exactly `nodes` nodes, shallow enough for any count used here.
Json planOfNodes(int nodes) {
  if (nodes == 1) return css();
  if (nodes == 2) return chain(1);
  const int left = (nodes - 1) / 2;
  return JsonObject{{"kind", "or"}, {"left", planOfNodes(left)}, {"right", planOfNodes(nodes - 1 - left)}};
}

Json frame(JsonArray frames, Json inner = css()) {
  return JsonObject{{"kind", "frame"}, {"frames", std::move(frames)}, {"inner", std::move(inner)}};
}

TEST(BrowserLocatorPlanGrammar, AcceptsEveryNodeKindAndMatcherForm) {
  const std::string longName(40000, 'n');
  const char* plans[] = {
      R"({"kind":"css","selector":"button.primary"})",
      R"({"kind":"role","role":"button"})",
      R"({"kind":"role","role":"button","name":"","exact":true})",
      R"({"kind":"role","role":"link","name":{"kind":"regex","source":"^Sa.e$","flags":""}})",
      R"({"kind":"role","role":"link","name":{"kind":"string","value":"Save"},"exact":false})",
      R"({"kind":"text","matcher":{"kind":"string","value":"Save"}})",
      R"({"kind":"label","matcher":{"kind":"regex","source":"e-?mail","flags":"gi"},"exact":true})",
      R"({"kind":"placeholder","matcher":{"kind":"regex","source":"x","flags":"dgimsuvy"}})",
      R"({"kind":"testId","value":"submit"})",
      R"({"kind":"descendant","base":{"kind":"css","selector":"form"},"child":{"kind":"testId","value":"a"}})",
      R"({"kind":"filter","base":{"kind":"css","selector":"li"},"hasText":{"kind":"string","value":"a"},
          "hasNotText":{"kind":"regex","source":"b","flags":"i"},"has":{"kind":"css","selector":"b"},
          "hasNot":{"kind":"css","selector":"i"},"visible":false})",
      R"({"kind":"and","left":{"kind":"css","selector":"a"},"right":{"kind":"role","role":"link"}})",
      R"({"kind":"or","left":{"kind":"css","selector":"a"},"right":{"kind":"css","selector":"b"}})",
      R"({"kind":"nth","base":{"kind":"css","selector":"a"},"index":-1})",
      R"({"kind":"nth","base":{"kind":"css","selector":"a"},"index":9223372036854775807})",
      R"({"kind":"frame","frames":[{"kind":"css","selector":"iframe"}],"inner":{"kind":"css","selector":"a"}})",
  };
  for (const char* plan : plans) EXPECT_EQ(verdict(parsed(plan)), "") << plan;
  // A plain string name is never bounded.
  EXPECT_EQ(verdict(JsonObject{{"kind", "role"}, {"role", "button"}, {"name", longName}}), "");
}

TEST(BrowserLocatorPlanGrammar, RefusesEachInvalidShapeWithItsMessage) {
  struct Case {
    std::string plan;
    const char* message;
  };
  const std::string longText(32769, 'a');
  const std::string fullText(32768, 'a');
  const Case cases[] = {
      {"[]", "locator plan invalid"},
      {"{}", "locator plan invalid"},
      {R"({"kind":3})", "locator plan invalid"},
      {R"({"selector":"a"})", "locator plan invalid"},
      {R"({"kind":"xpath","selector":"//a"})", "locator kind unavailable"},
      {R"({"kind":"css","selector":"a","extra":1})", "locator fields invalid"},
      // The member set is looked at before the selector.
      {R"({"kind":"css","selector":"","extra":1})", "locator fields invalid"},
      {R"({"kind":"css","selector":""})", "locator selector invalid"},
      {R"({"kind":"css","selector":7})", "locator selector invalid"},
      {R"({"kind":"css","selector":"a\u0000b"})", "locator selector invalid"},
      {R"({"kind":"css","selector":")" + longText + R"("})", "locator selector invalid"},
      {R"({"kind":"role"})", "locator fields invalid"},
      {R"({"kind":"role","name":"Save"})", "locator fields invalid"},
      {R"({"kind":"role","role":"button","level":1})", "locator fields invalid"},
      {R"({"kind":"role","role":")" + std::string(129, 'r') + R"("})", "locator role invalid"},
      {R"({"kind":"role","role":"button","name":5})", "locator matcher invalid"},
      {R"({"kind":"role","role":"button","exact":"yes"})", "locator exact invalid"},
      {R"({"kind":"text","matcher":"Save"})", "locator matcher invalid"},
      {R"({"kind":"text","matcher":{}})", "locator matcher invalid"},
      {R"({"kind":"text","matcher":{"kind":"glob","value":"a"}})", "locator matcher kind invalid"},
      {R"({"kind":"text","matcher":{"kind":"string","value":""}})", "locator matcher invalid"},
      {R"({"kind":"text","matcher":{"kind":"string","value":")" + longText + R"("}})", "locator matcher invalid"},
      {R"({"kind":"text","matcher":{"kind":"string","value":"a","flags":""}})", "locator fields invalid"},
      {R"({"kind":"text","matcher":{"kind":"regex","source":"a"}})", "locator fields invalid"},
      {R"({"kind":"text","matcher":{"kind":"regex","source":"","flags":""}})", "locator regex source invalid"},
      {R"({"kind":"text","matcher":{"kind":"regex","source":"a","flags":"gg"}})", "locator regex flags invalid"},
      {R"({"kind":"text","matcher":{"kind":"regex","source":"a","flags":"x"}})", "locator regex flags invalid"},
      {R"({"kind":"text","matcher":{"kind":"regex","source":"a","flags":"dgimsuvyd"}})", "locator regex flags invalid"},
      {R"({"kind":"text","matcher":{"kind":"regex","source":"a","flags":null}})", "locator regex flags invalid"},
      {R"({"kind":"label","matcher":{"kind":"string","value":"a"},"exact":1})", "locator exact invalid"},
      {R"({"kind":"placeholder","exact":true})", "locator fields invalid"},
      {R"({"kind":"testId","value":""})", "locator testId invalid"},
      {R"({"kind":"testId","value":"a","exact":true})", "locator fields invalid"},
      {R"({"kind":"descendant","base":{"kind":"css","selector":"a"}})", "locator fields invalid"},
      {R"({"kind":"descendant","base":{"kind":"css","selector":"a"},"child":"b"})", "locator plan invalid"},
      {R"({"kind":"filter","hasText":{"kind":"string","value":"a"}})", "locator fields invalid"},
      {R"({"kind":"filter","base":{"kind":"css","selector":"a"},"visible":"true"})", "locator visible invalid"},
      {R"({"kind":"filter","base":{"kind":"css","selector":"a"},"hasNotText":"a"})", "locator matcher invalid"},
      {R"({"kind":"filter","base":{"kind":"css","selector":"a"},"has":{"kind":"css"}})", "locator fields invalid"},
      {R"({"kind":"and","left":{"kind":"css","selector":"a"}})", "locator fields invalid"},
      {R"({"kind":"or","left":{"kind":"css","selector":"a"},"right":{"kind":"css","selector":"b"},"x":1})",
       "locator fields invalid"},
      {R"({"kind":"nth","base":{"kind":"css","selector":"a"},"index":1.0})", "locator nth index invalid"},
      {R"({"kind":"nth","base":{"kind":"css","selector":"a"},"index":1e2})", "locator nth index invalid"},
      {R"({"kind":"nth","base":{"kind":"css","selector":"a"},"index":9223372036854775808})",
       "locator nth index invalid"},
      {R"({"kind":"nth","base":{"kind":"css","selector":"a"},"index":"0"})", "locator nth index invalid"},
      // The base is validated before the index.
      {R"({"kind":"nth","base":{"kind":"css"},"index":"0"})", "locator fields invalid"},
      {R"({"kind":"frame","frames":[],"inner":{"kind":"css","selector":"a"}})", "frame path invalid"},
      {R"({"kind":"frame","frames":{"kind":"css","selector":"a"},"inner":{"kind":"css","selector":"a"}})",
       "frame path invalid"},
      {R"({"kind":"frame","frames":[{"kind":"css","selector":"a"}]})", "locator fields invalid"},
  };
  for (const Case& test : cases) EXPECT_EQ(verdict(parsed(test.plan)), test.message) << test.plan.substr(0, 200);
  EXPECT_EQ(verdict(JsonObject{{"kind", "css"}, {"selector", fullText}}), "");
}

TEST(BrowserLocatorPlanGrammar, AllowsAFrameNodeOnlyAtTheRoot) {
  const Json nestedFrame = frame({css()});
  const Json frameLength16 = frame(JsonArray(16, css()));
  const Json frameLength17 = frame(JsonArray(17, css()));
  struct Case {
    const char* where;
    Json plan;
    const char* message;
  };
  const Case cases[] = {
      {"sixteen frames", frameLength16, ""},
      {"seventeen frames", frameLength17, "frame path invalid"},
      {"in frames", frame({css(), nestedFrame}), "nested frame plan unavailable"},
      {"in inner", frame({css()}, nestedFrame), "nested frame plan unavailable"},
      {"below a node", chain(3, nestedFrame), "nested frame plan unavailable"},
      // Refused for its place before its members are looked at.
      {"malformed below a node", chain(1, JsonObject{{"kind", "frame"}}), "nested frame plan unavailable"},
  };
  for (const Case& test : cases) EXPECT_EQ(verdict(test.plan), test.message) << test.where;
}

TEST(BrowserLocatorPlanGrammar, BoundsTheDepthAndTheNodeCount) {
  struct Case {
    const char* plan;
    Json value;
    const char* message;
  };
  const Case cases[] = {
      {"a node at depth 16", chain(16), ""},
      {"a node at depth 17", chain(17), "locator depth exceeded"},
      // Too deep is reported before anything else is looked at.
      {"a malformed node at depth 17", chain(17, Json(5)), "locator depth exceeded"},
      {"a frame's elements at depth 1", frame({chain(15)}, chain(15)), ""},
      {"a node at depth 17 inside a frame", frame({css()}, chain(16)), "locator depth exceeded"},
      {"128 nodes", planOfNodes(128), ""},
      {"129 nodes", planOfNodes(129), "locator plan invalid"},
      {"129 nodes counting the frames", frame(JsonArray(16, planOfNodes(7)), planOfNodes(16)), "locator plan invalid"},
      {"128 nodes counting the frames", frame(JsonArray(16, planOfNodes(7)), planOfNodes(15)), ""},
  };
  for (const Case& test : cases) EXPECT_EQ(verdict(test.value), test.message) << test.plan;

  // Matchers are not nodes.
  Json withMatchers = planOfNodes(127);
  withMatchers = JsonObject{{"kind", "filter"},
                            {"base", withMatchers},
                            {"hasText", JsonObject{{"kind", "string"}, {"value", "a"}}},
                            {"hasNotText", JsonObject{{"kind", "string"}, {"value", "b"}}}};
  EXPECT_EQ(verdict(withMatchers), "");

  // A node refused for its depth is not counted; the counter holds every node validated before.
  int nodeCount = 0;
  EXPECT_FALSE(BrowserLocatorPlan::validatePlanNode(css(), 17, nodeCount));
  EXPECT_EQ(nodeCount, 0);
  EXPECT_TRUE(BrowserLocatorPlan::validatePlanNode(planOfNodes(5), 0, nodeCount));
  EXPECT_EQ(nodeCount, 5);
}

TEST(BrowserLocatorPlanEquality, ComparesStructurallyWithCanonicallyEquivalentTexts) {
  struct Case {
    const char* comparison;
    std::string left;
    std::string right;
    bool equal;
  };
  const Case cases[] = {
      {"member order", R"({"kind":"css","selector":"a"})", R"({"selector":"a","kind":"css"})", true},
      {"precomposed and decomposed", R"({"kind":"testId","value":"caf\u00e9"})",
       R"({"kind":"testId","value":"cafe\u0301"})", true},
      {"different texts", R"({"kind":"testId","value":"a"})", R"({"kind":"testId","value":"A"})", false},
      {"integer and floating point", R"({"kind":"nth","base":{"kind":"css","selector":"a"},"index":1})",
       R"({"kind":"nth","base":{"kind":"css","selector":"a"},"index":1.0})", false},
      {"one member more", R"({"kind":"role","role":"button"})", R"({"kind":"role","role":"button","exact":true})",
       false},
      {"array order", R"({"kind":"frame","frames":[{"kind":"css","selector":"a"},{"kind":"css","selector":"b"}]})",
       R"({"kind":"frame","frames":[{"kind":"css","selector":"b"},{"kind":"css","selector":"a"}]})", false},
  };
  for (const Case& test : cases) {
    const BrowserLocatorPlan left{parsed(test.left)};
    const BrowserLocatorPlan right{parsed(test.right)};
    EXPECT_EQ(left == right, test.equal) << test.comparison;
  }
  const BrowserLocatorPlan notANumber{JsonObject{{"index", std::numeric_limits<double>::quiet_NaN()}}};
  EXPECT_NE(notANumber, notANumber);
}

}  // namespace
}  // namespace browser_provider
