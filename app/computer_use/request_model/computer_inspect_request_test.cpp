#include "app/computer_use/request_model/computer_inspect_request.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/request_model/computer_inspect_result.hpp"
#include "app/computer_use/request_model/testing/inspect_elements.hpp"
#include "app/computer_use/request_model/testing/json_text.hpp"

namespace wayfern {
namespace {

using wayfern::testing::json;
using wayfern::testing::text;

std::string inspectOutcome(const std::string& arguments) {
  auto decoded = ComputerInspectRequest::decode(json(arguments));
  return decoded ? std::string("ok") : text(decoded.error().jsonValue());
}

std::string queryList(int count, const std::string& query) {
  std::string list;
  for (int index = 0; index < count; ++index) list += (index ? ",\"" : "\"") + query + "\"";
  return "[" + list + "]";
}

TEST(ComputerInspectRequest, Decoding) {
  std::string graphemes512;
  for (int index = 0; index < 512; ++index) graphemes512 += "e\xCC\x81";  // e with a combining accent: one character
  const std::pair<std::string, std::string> cases[] = {
      {"[]", R"({"error":"expectedObject"})"},
      {R"({"windowId":7,"zeta":1,"alpha":2})", R"({"error":"unknownFields","fields":["alpha","zeta"]})"},
      {"{}", R"({"error":"missingWindowId"})"},
      {R"({"windowId":"7"})", R"({"error":"invalidWindowIdType"})"},
      {R"({"windowId":7.5})", R"({"error":"invalidWindowIdType"})"},
      {R"({"windowId":null})", R"({"error":"invalidWindowIdType"})"},
      {R"({"windowId":0})", R"({"error":"invalidWindowId"})"},
      {R"({"windowId":4294967296})", R"({"error":"invalidWindowId"})"},
      {R"({"windowId":18446744073709551615})", R"({"error":"invalidWindowId"})"},
      {R"({"windowId":7})", "ok"},
      {R"({"windowId":7,"queries":"Save"})", R"({"error":"invalidQueriesType"})"},
      {R"({"windowId":7,"queries":[]})", R"({"error":"invalidQueryCount"})"},
      {R"({"windowId":7,"queries":)" + queryList(17, "a") + "}", R"({"error":"invalidQueryCount"})"},
      {R"({"windowId":7,"queries":)" + queryList(16, graphemes512) + "}", "ok"},
      {R"({"windowId":7,"queries":[" \n\t "]})", R"({"error":"invalidQuery","queryIndex":0})"},
      {R"({"windowId":7,"queries":["a","b",")" + std::string(513, 'x') + "\"]}", R"({"error":"invalidQuery","queryIndex":2})"},
      {R"({"windowId":7,"queries":["a",5]})", R"({"error":"invalidQuery","queryIndex":1})"},
  };
  for (const auto& [arguments, expected] : cases) EXPECT_EQ(inspectOutcome(arguments), expected) << arguments.substr(0, 80);
}

TEST(ComputerInspectRequest, QueriesBecomeASearchDownWithoutScrolling) {
  auto request = ComputerInspectRequest::decode(json(R"({"windowId":7,"queries":["  Save  ","Open"]})"));
  ASSERT_TRUE(request.has_value());
  const auto search = request->searchRequest();
  ASSERT_TRUE(search.has_value());
  EXPECT_EQ(search->windowID, 7u);
  EXPECT_EQ(search->queries, (std::vector<ComputerSearchQuery>{{"  Save  "}, {"Open"}}));
  EXPECT_EQ(search->direction, ComputerSearchDirection::down);
  EXPECT_EQ(search->maximumScrolls, 0);
  EXPECT_FALSE(search->scopeElementID.has_value());
  EXPECT_FALSE(ComputerInspectRequest::decode(json(R"({"windowId":7})"))->searchRequest().has_value());
}

using wayfern::testing::inspectElement;

TEST(ComputerInspectResult, Rendering) {
  ComputerInspectResult empty;
  empty.windowID = 7;
  EXPECT_EQ(text(empty.jsonValue()), R"({"windowId":7})");

  auto grandchild = inspectElement("0/0/0", "text");
  grandchild.bounds = ComputerWindowLocalBounds{1, 2, 3, 4.5};
  grandchild.offscreen = true;
  auto child = inspectElement("0/0", "group", {grandchild});
  child.childrenTruncated = true;
  child.textSelection = ComputerAccessibilityTextSelection{std::string("x"), false, std::nullopt, std::nullopt};
  auto root = inspectElement(std::nullopt, "window", {child});
  root.detailsTruncated = true;
  root.url = "https://example.invalid/";
  ComputerInspectResult result;
  result.windowID = 7;
  result.elements = {root};
  result.truncated = true;
  result.relatedWindowIDs = {10, 11};
  result.coverageStopReason = ComputerSearchCoverageStopReason::timeBudgetReached;
  EXPECT_EQ(text(result.jsonValue()),
            R"json({"coordinateSpace":"windowLocal","coverageStopReason":"timeBudgetReached","elements":[{"children":[{"children":[{"bounds":{"height":4.5,"width":3,"x":1,"y":2},"description":"text","id":"0/0/0","visibility":"offscreen"}],"childrenTruncated":true,"description":"group","id":"0/0","selectedText":"x"}],"description":"window","detailsTruncated":true,"url":"https://example.invalid/"}],"relatedWindows":[{"nextStep":"await computer.getWindow(10).getAXState()","status":"separateWindowNotRead","windowId":10},{"nextStep":"await computer.getWindow(11).getAXState()","status":"separateWindowNotRead","windowId":11}],"truncated":true,"windowId":7})json");
}

TEST(ComputerInspectResult, IdsAndAliases) {
  ComputerInspectResult result;
  result.windowID = 7;
  result.elements = {inspectElement("0/1", "a", {inspectElement("0/1/0", "b"), inspectElement(std::nullopt, "c")}),
                     inspectElement("0/1", "again")};
  EXPECT_EQ(result.elementIDs(), (std::vector<std::string>{"0/1", "0/1/0"}));
  EXPECT_EQ(result.applyingAliases({}), result);
  const auto aliased = result.applyingAliases({{"0/1/0", "e3"}});
  EXPECT_EQ(aliased.elements[0].children[0].id, "e3");
  EXPECT_EQ(aliased.elements[0].id, "0/1");
  EXPECT_EQ(aliased.elements[0].children[1].id, std::nullopt);
}

}  // namespace
}  // namespace wayfern
