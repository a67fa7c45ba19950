#include "browser_provider/accessibility/canonical_model/browser_ax_canonical_model.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

using foundation::Json;

std::string encoded(const BrowserProgramJSONValue& value) { return encodedData(value).value_or("<not encodable>"); }

BrowserAXCanonicalNode labelledButton() {
  BrowserAXCanonicalNode node;
  node.parentIndex = 0;
  node.nodeID = "tab:7:F1:11";
  node.role = Json("button");
  node.chromeRole = Json(9);
  node.name = Json("Send it");
  node.nameSource = BrowserAXCanonicalNameSource::relatedElement;
  node.description = Json("Sends");
  node.properties["labelledby"] = {Json(nullptr), {{2, "Send it", "hint-label"}, {-1, std::nullopt, "missing"}}};
  node.properties["focusable"] = {Json(true), {}};
  node.dom = testJSON(R"({"bounds":[1,2,3,4],"identifier":"send","className":null,"declaredRole":null,)"
                      R"("hasAriaDescription":true,"tagName":null})");
  node.backendDOMNodeID = 11;
  node.frameID = "F1";
  node.accessibilityNodeID = "11";
  return node;
}

// Integers are written without a fraction, as the page's own encoder writes whole numbers.
TEST(BrowserAXCanonicalModel, RendersEveryKeyWithIntegersAsNumbersAndAbsentOptionalsAsNull) {
  BrowserAXCanonicalNode root;
  root.nodeID = "T-9:F2:1";
  root.targetID = "T-9";
  root.frameID = "F2";
  struct Case {
    BrowserProgramJSONValue rendering;
    std::string expected;
  };
  const std::vector<Case> cases{
      {labelledButton().jsonValue(),
       R"({"backendDOMNodeID":11,"chromeRole":9,"description":"Sends","dom":{"bounds":[1,2,3,4],"className":null,)"
       R"("declaredRole":null,"hasAriaDescription":true,"identifier":"send","tagName":null},"name":"Send it",)"
       R"("nameSource":"relatedElement","nodeID":"tab:7:F1:11","parentIndex":0,"properties":{"focusable":)"
       R"({"relatedNodes":[],"value":true},"labelledby":{"relatedNodes":[{"idref":"hint-label","targetIndex":2,)"
       R"("text":"Send it"},{"idref":"missing","targetIndex":-1,"text":null}],"value":null}},"role":"button",)"
       R"("targetID":null,"value":null})"},
      {root.jsonValue(),
       R"({"backendDOMNodeID":null,"chromeRole":null,"description":null,"dom":null,"name":null,"nameSource":null,)"
       R"("nodeID":"T-9:F2:1","parentIndex":-1,"properties":{},"role":null,"targetID":"T-9","value":null})"},
      {BrowserAXCanonicalRelatedNode{-1, std::nullopt, std::nullopt}.jsonValue(),
       R"({"idref":null,"targetIndex":-1,"text":null})"},
      {BrowserAXCanonicalProperty{Json("2"), {}}.jsonValue(), R"({"relatedNodes":[],"value":"2"})"},
      {BrowserAXCanonicalCapture{"2027-01-01T09:30:00Z", 42, std::nullopt, std::nullopt, false, {}, {}}.jsonValue(),
       R"({"capturedAt":"2027-01-01T09:30:00Z","nodes":[],"tab":{"active":false,"id":42,"title":null,"url":null},)"
       R"("warnings":[]})"},
      {BrowserAXCanonicalCapture{"t", 3, "Title", "https://a.test/", true, {root}, {"Iframe F9 left out"}}.jsonValue(),
       R"({"capturedAt":"t","nodes":[)" + encoded(root.jsonValue()) +
           R"(],"tab":{"active":true,"id":3,"title":"Title","url":"https://a.test/"},)"
           R"("warnings":["Iframe F9 left out"]})"},
  };
  for (const auto& testCase : cases) EXPECT_EQ(encoded(testCase.rendering), testCase.expected);
  for (const char* key : {"parentIndex", "backendDOMNodeID"}) {
    EXPECT_EQ(labelledButton().jsonValue().find(key)->kind(), Json::Kind::integer) << key;
  }
}

TEST(BrowserAXCanonicalModel, RendersNodesThatDifferOnlyInUnrenderedFieldsAlike) {
  auto other = labelledButton();
  other.accessibilityNodeID = "999";
  other.frameID = "F-other";
  EXPECT_NE(other, labelledButton());
  EXPECT_EQ(other.jsonValue(), labelledButton().jsonValue());
}

TEST(BrowserAXCanonicalModel, ListsPropertiesInDevToolsShapeWithoutRelatedNodes) {
  EXPECT_EQ(encoded(devToolsPropertyList({{"focusable", {Json(true), {}}}})),
            R"([{"name":"focusable","value":{"value":true}}])");
  EXPECT_EQ(encoded(devToolsPropertyList(labelledButton().properties)),
            R"([{"name":"focusable","value":{"value":true}},{"name":"labelledby","value":{"value":null}}])");
  EXPECT_EQ(encoded(devToolsPropertyList({})), "[]");
}

TEST(BrowserAXCanonicalModel, KeepsOnlyBoundsInTheDOMFactsOfAWithheldNode) {
  BrowserAXCanonicalDOMMetadata metadata{
      true,
      "input",
      testJSON("[10.0,50.0,20.0,10.0]"),
      {{"id", "email"}, {"class", "wide"}, {"role", "textbox"}, {"aria-description", ""}}};
  struct Case {
    BrowserAXCanonicalDOMMetadata metadata;
    bool withheld;
    std::string expected;
  };
  const std::vector<Case> cases{
      {metadata, false,
       R"({"bounds":[10.0,50.0,20.0,10.0],"className":"wide","declaredRole":"textbox","hasAriaDescription":true,)"
       R"("identifier":"email","tagName":"input"})"},
      {metadata, true,
       R"({"bounds":[10.0,50.0,20.0,10.0],"className":null,"declaredRole":null,"hasAriaDescription":null,)"
       R"("identifier":null,"tagName":null})"},
      // Only form controls name their tag; attribute keys are matched exactly.
      {{false, "div", std::nullopt, {{"ID", "upper"}, {"class", "c"}}},
       false,
       R"({"bounds":null,"className":"c","declaredRole":null,"hasAriaDescription":null,"identifier":null,)"
       R"("tagName":null})"},
      {{false, "textarea", std::nullopt, {}},
       false,
       R"({"bounds":null,"className":null,"declaredRole":null,"hasAriaDescription":null,"identifier":null,)"
       R"("tagName":"textarea"})"},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(encoded(browserAXCanonicalDOMFacts(testCase.metadata, testCase.withheld)), testCase.expected);
  }
}

}  // namespace
}  // namespace browser_provider
