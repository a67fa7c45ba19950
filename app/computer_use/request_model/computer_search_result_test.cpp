#include "app/computer_use/request_model/computer_search_result.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/request_model/computer_read_accessibility_result.hpp"
#include "app/computer_use/request_model/testing/json_text.hpp"

namespace wayfern {
namespace {

using wayfern::testing::text;

ComputerSearchElement match(std::optional<std::string> id, std::vector<ComputerSearchElement> children = {}) {
  ComputerSearchElement element;
  element.id = std::move(id);
  element.description = "button";
  element.matchKind = ComputerSearchMatchKind::exact;
  element.children = std::move(children);
  return element;
}

TEST(ComputerSearchResult, StatusAndReason) {
  using Decision = ComputerSearchDecision;
  const std::pair<std::pair<ComputerSearchStatus, std::optional<Decision>>, std::string> cases[] = {
      {{ComputerSearchStatus::notFound, std::nullopt}, R"({"status":"notFound","windowId":7})"},
      {{ComputerSearchStatus::matched, Decision::scrollOutcomeUnknown}, R"({"status":"matched","windowId":7})"},
      {{ComputerSearchStatus::decisionRequired, Decision::accessibilityCoverageIncomplete},
       R"({"reason":"coverageIncomplete","status":"outcomeUnknown","windowId":7})"},
      {{ComputerSearchStatus::decisionRequired, Decision::scrollOutcomeUnknown},
       R"({"reason":"movementNotObserved","status":"outcomeUnknown","windowId":7})"},
      {{ComputerSearchStatus::decisionRequired, Decision::scrollScopeRequired}, R"({"status":"scopeRequired","windowId":7})"},
      {{ComputerSearchStatus::decisionRequired, std::nullopt}, R"({"reason":"unspecified","status":"outcomeUnknown","windowId":7})"},
  };
  for (const auto& [state, expected] : cases) {
    ComputerSearchResult result;
    result.windowID = 7;
    result.status = state.first;
    result.decision = state.second;
    EXPECT_EQ(text(result.jsonValue()), expected);
  }
}

TEST(ComputerSearchResult, AliasesAndRendering) {
  auto deep = match("0/1/0");
  deep.bounds = ComputerWindowLocalBounds{1, 1, 2, 2};
  ComputerSearchResult result;
  result.windowID = 7;
  result.status = ComputerSearchStatus::matched;
  result.queries = {{0, "Save", {match("0/1", {deep}), match("0/9")}, false, true}, {1, "Open", {}, true, false}};
  result.scrollRegions = {{"0/5", std::nullopt, "scroll area", false, {ComputerScrollAxis::vertical}, std::nullopt},
                          {"0/6", std::nullopt, "list", true, {}, std::nullopt}};
  result.scroll = ComputerSearchScrollProgress{"0/5", ComputerSearchDirection::down, ComputerSearchDirection::up, 3, true,
                                               ComputerSearchStopReason::boundaryReached};
  result.coverageStopReason = ComputerSearchCoverageStopReason::traversalLimitReached;
  const auto aliased = result.applyingAliases({{"0/1", "e1"}, {"0/1/0", "e2"}, {"0/5", "e5"}});
  EXPECT_EQ(text(aliased.jsonValue()),
            R"({"coordinateSpace":"windowLocal","limit":"traversalLimitReached","queries":[)"
            R"({"matches":[{"children":[{"bounds":{"height":2,"width":2,"x":1,"y":1},"description":"button","id":"e2","match":"exact"}],"description":"button","id":"e1","match":"exact"},)"
            R"({"description":"button","match":"exact"}],"query":"Save","truncated":true},{"matches":[],"query":"Open"}],)"
            R"("scroll":{"direction":"down","finalDirection":"up","reversed":true,"rootElementId":"0/5","scrollsPerformed":3},)"
            R"("scrollRegions":[{"axes":["vertical"],"description":"scroll area","id":"e5"},{"description":"list","detailsTruncated":true,"id":"0/6"}],)"
            R"("status":"matched","windowId":7})");
  const auto emptied = result.applyingAliases({});
  EXPECT_FALSE(emptied.queries[0].elements[0].id.has_value());
  EXPECT_EQ(emptied.scrollRegions[0].id, "0/5");
}

TEST(ComputerReadAccessibilityResult, Rendering) {
  ComputerReadAccessibilityResult empty;
  empty.windowID = 7;
  EXPECT_EQ(text(empty.jsonValue()), R"({"windowId":7})");

  ComputerAccessibilityReadElement child;
  child.description = "text";
  child.bounds = ComputerWindowLocalBounds{0, 0, 1, 1};
  ComputerAccessibilityReadElement element;
  element.id = "0/2";
  element.description = "field";
  element.requestIndex = 0;
  element.focused = false;
  element.capabilities = ComputerAccessibilityCapabilities{{"AXPress"}, {}, {}};
  element.children = {child};
  ComputerReadAccessibilityResult result;
  result.windowID = 7;
  result.elements = {element};
  result.unresolved = {{"0/9", 1, ComputerAccessibilityReadItemFailure::elementUnavailable}};
  ComputerAccessibilityFieldReadResult value;
  value.id = "0/2";
  value.content = "abc";
  value.totalCharacters = 10;
  value.nextOffset = 3;
  value.contentRevision = ComputerAccessibilityContentRevision::digesting("abc");
  value.truncated = true;
  ComputerAccessibilityFieldReadResult unavailable;
  unavailable.id = "0/2";
  unavailable.field = ComputerAccessibilityTextField::title;
  unavailable.failure = ComputerAccessibilityReadItemFailure::attributeUnavailable;
  result.fields = {value, unavailable};
  result.treeTruncated = true;
  EXPECT_EQ(text(result.jsonValue()),
            R"({"coordinateSpace":"windowLocal","elements":[{"actions":["press"],"children":[{"bounds":{"height":1,"width":1,"x":0,"y":0},"description":"text"}],"description":"field","focused":false,"id":"0/2","requestIndex":0}],)"
            R"("fields":[{"content":"abc","contentRevision":"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad","elementId":"0/2","field":"value","nextOffset":3,"offset":0,"totalCharacters":10,"truncated":true},)"
            R"({"elementId":"0/2","error":"attributeUnavailable","field":"title","guidance":"Only this element's requested field is unavailable; this does not establish that its subtree or application data is empty. Reuse returned element details or existing AX evidence; if needed, choose a subtree read or another observed field. Do not repeat the same field read without new evidence.","unavailableScope":"requestedElementField"}],)"
            R"("partial":true,"truncated":true,"unresolved":[{"error":"elementUnavailable","id":"0/9","requestIndex":1}],"windowId":7})");
}

}  // namespace
}  // namespace wayfern
