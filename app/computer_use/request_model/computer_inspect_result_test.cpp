#include "app/computer_use/request_model/computer_inspect_result.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/computer_use/request_model/testing/inspect_elements.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using wayfern::testing::inspectElement;


// Every member an element can have, "bounds" (the one name before "children") included.
ComputerInspectElement elementWithEveryMember(std::string id, std::vector<ComputerInspectElement> children) {
  auto element = inspectElement(std::move(id), "text \"Quarterly report\" value", std::move(children));
  element.detailsTruncated = true;
  element.textSelection = ComputerAccessibilityTextSelection{
      std::string("final"), true, ComputerAccessibilityTextRange{20, 5},
      std::vector<ComputerAccessibilityTextRange>{{1, 2}, {4, 5}}};
  element.bounds = ComputerWindowLocalBounds{0.5, 24, 319.5, 24};
  element.offscreen = true;
  element.childrenTruncated = true;
  element.nativeValueEvidence = foundation::Json(foundation::JsonObject{{"source", "value"}, {"length", 42}});
  element.url = "https://example.invalid/a/b";
  return element;
}

// A chain of `depth` nested elements below one root.
ComputerInspectElement chain(int depth) {
  auto element = inspectElement("leaf", "text");
  for (int level = 0; level < depth; ++level) element = inspectElement(std::to_string(level), "group", {element});
  return element;
}

TEST(ComputerInspectResultText, IsWhatTheRenderedTreeWrites) {
  struct Case {
    const char* name;
    ComputerInspectResult result;
  };
  ComputerInspectResult empty;
  empty.windowID = 7;

  ComputerInspectResult full;
  full.windowID = 4294967295u;
  full.elements = {elementWithEveryMember("0", {elementWithEveryMember("0/0", {}), inspectElement("0/1", "button")}),
                   inspectElement(std::nullopt, "window")};
  full.truncated = true;
  full.relatedWindowIDs = {10, 11};
  full.coverageStopReason = ComputerSearchCoverageStopReason::timeBudgetReached;
  full.observationEvidence = foundation::Json(foundation::JsonObject{{"settled", true}});

  ComputerInspectResult deep;
  deep.windowID = 3;
  deep.elements = {chain(40)};

  ComputerInspectResult rows;
  rows.windowID = 4242;
  for (int row = 0; row < 200; ++row) {
    auto text = inspectElement("0/" + std::to_string(row) + "/0", "text \"a\\b/\u00e9\n\"");
    text.bounds = ComputerWindowLocalBounds{0, 24.0 * row, 320, 24};
    rows.elements.push_back(inspectElement("0/" + std::to_string(row), "group", {text, inspectElement(std::nullopt, "button")}));
  }

  ComputerInspectResult boundsOnly;
  boundsOnly.windowID = 1;
  boundsOnly.elements = {inspectElement("0", "group", {inspectElement("0/0", "text")})};
  boundsOnly.elements[0].bounds = ComputerWindowLocalBounds{-0.0, 1e-7, 1e15, 2.5};

  const std::vector<Case> cases = {
      {"no element", empty},
      {"every member at the result and the elements", full},
      {"a chain of 40 nested elements", deep},
      {"200 rows of groups", rows},
      {"bounds before children, odd numbers", boundsOnly},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const auto tree = foundation::writeJson(testCase.result.jsonValue());
    ASSERT_TRUE(tree);
    EXPECT_EQ(testCase.result.jsonText(), tree);
  }
}

TEST(ComputerInspectResultText, ABoundThatIsNoNumberFailsTheText) {
  ComputerInspectResult result;
  result.windowID = 1;
  result.elements = {inspectElement("0", "group", {inspectElement("0/0", "text")})};
  result.elements[0].children[0].bounds =
      ComputerWindowLocalBounds{std::numeric_limits<double>::quiet_NaN(), 0, 1, 1};
  EXPECT_EQ(foundation::writeJson(result.jsonValue()), std::unexpected(foundation::JsonWriteError::nonFiniteNumber));
  EXPECT_EQ(result.jsonText(), std::unexpected(foundation::JsonWriteError::nonFiniteNumber));
}

}  // namespace
}  // namespace wayfern
