#include "app/computer_use/request_model/computer_read_accessibility_request.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/request_model/testing/json_text.hpp"

namespace wayfern {
namespace {

using wayfern::testing::json;
using wayfern::testing::text;

std::string readOutcome(const std::string& arguments) {
  auto decoded = ComputerReadAccessibilityRequest::decode(json(arguments));
  return decoded ? std::to_string(decoded->elementIDs.size()) : text(decoded.error().jsonValue());
}

std::string fieldRead(const std::string& element, const std::string& extra = R"("offset":0,"maxCharacters":10)") {
  return R"({"elementId":")" + element + R"(","field":"value",)" + extra + "}";
}

TEST(ComputerReadAccessibilityRequest, Decoding) {
  std::string ids32;
  for (int index = 0; index < 32; ++index) ids32 += (index ? ",\"0/" : "\"0/") + std::to_string(index) + "\"";
  const std::string bigRead = fieldRead("0/1", R"("offset":0,"maxCharacters":50000)");
  const std::string revision(64, 'a');
  const std::pair<std::string, std::string> cases[] = {
      {R"({"zeta":1,"alpha":1})", R"({"error":"unknownFields","fields":["alpha","zeta"]})"},
      {R"({"elementIds":["0"]})", R"({"error":"missingWindowId"})"},
      {R"({"windowId":12.5,"elementIds":["0"]})", R"({"error":"invalidWindowId"})"},
      {R"({"windowId":"7","elementIds":["0"]})", R"({"error":"invalidWindowId"})"},
      {R"({"windowId":7,"elementIds":[]})", R"({"error":"invalidElementCount"})"},
      {R"({"windowId":7,"elementIds":"0"})", R"({"error":"invalidElementIdsType"})"},
      {R"({"windowId":7,"elementIds":["0/1","0/1"]})", R"({"elementIndex":1,"error":"duplicateElementId"})"},
      {R"({"windowId":7,"elementIds":["0/1","e1"]})",
       R"({"elementIndex":1,"error":"invalidElementId","expectedPattern":"^0(?:/(?:0|[1-9][0-9]*)){0,64}$"})"},
      {R"({"windowId":7,"fieldReads":[]})", R"({"error":"missingAccessibilityTargets"})"},
      {R"({"windowId":7})", R"({"error":"missingAccessibilityTargets"})"},
      {R"({"windowId":7,"subtreeRootElementId":5})", R"({"error":"invalidSubtreeRootElementId"})"},
      {R"({"windowId":7,"elementIds":["0/1"],"subtreeRootElementId":"0/1"})", "1"},
      {R"({"windowId":7,"elementIds":["0/1"],"fieldReads":[)" + fieldRead("0/1") + "]}", "1"},
      {R"({"windowId":7,"elementIds":[)" + ids32 + "]}", "32"},
      {R"({"windowId":7,"elementIds":[)" + ids32 + R"(],"fieldReads":[)" + fieldRead("0/99") + "]}", R"({"error":"invalidElementCount"})"},
      {R"({"windowId":7,"fieldReads":[)" + bigRead + "," + bigRead + "," + bigRead + "," + bigRead + "]}", "1"},
      {R"({"windowId":7,"fieldReads":[)" + bigRead + "," + bigRead + "," + bigRead + "," + bigRead + "," + fieldRead("0/2") + "]}",
       R"({"error":"fieldReadTextBudgetExceeded"})"},
      {R"({"windowId":7,"fieldReads":{}})", R"({"error":"invalidFieldReadsType"})"},
      {R"({"windowId":7,"fieldReads":[)" + fieldRead("0/1", R"("offset":"end","maxCharacters":5,"expectedRevision":")" + revision + "\"") + "]}",
       R"({"error":"invalidFieldRead","fieldReadIndex":0})"},
      {R"({"windowId":7,"fieldReads":[)" + fieldRead("0/1", R"("offset":3,"maxCharacters":5,"expectedRevision":")" + revision + "\"") + "]}",
       "1"},
      {R"({"windowId":7,"fieldReads":[)" + fieldRead("0/1", R"("offset":"end","maxCharacters":5)") + "]}", "1"},
      {R"({"windowId":7,"fieldReads":[)" + fieldRead("0/1", R"("offset":-1,"maxCharacters":5)") + "]}",
       R"({"error":"invalidFieldRead","fieldReadIndex":0})"},
      {R"({"windowId":7,"fieldReads":[)" + fieldRead("0/1", R"("offset":3.0,"maxCharacters":5)") + "]}",
       R"({"error":"invalidFieldRead","fieldReadIndex":0})"},
      {R"({"windowId":7,"fieldReads":[)" + fieldRead("0/1", R"("offset":"start","maxCharacters":5)") + "]}",
       R"({"error":"invalidFieldRead","fieldReadIndex":0})"},
      {R"({"windowId":7,"fieldReads":[)" + fieldRead("0/1", R"("offset":0,"maxCharacters":0)") + "]}",
       R"({"error":"invalidFieldRead","fieldReadIndex":0})"},
      {R"({"windowId":7,"fieldReads":[)" + fieldRead("0/1", R"("offset":0,"maxCharacters":5,"page":1)") + "]}",
       R"({"error":"invalidFieldRead","fieldReadIndex":0})"},
  };
  for (const auto& [arguments, expected] : cases) EXPECT_EQ(readOutcome(arguments), expected) << arguments.substr(0, 140);
  std::string tooMany;
  for (int index = 0; index < 17; ++index) tooMany += (index ? "," : "") + fieldRead("0/1");
  EXPECT_EQ(readOutcome(R"({"windowId":7,"fieldReads":[)" + tooMany + "]}"), R"({"error":"tooManyFieldReads"})");
}

TEST(ComputerReadAccessibilityRequest, TargetsInOrder) {
  auto request = ComputerReadAccessibilityRequest::decode(
      json(R"({"windowId":7,"elementIds":["0/2"],"subtreeRootElementId":"m","fieldReads":[)" + fieldRead("0/2") + "," +
           fieldRead("0/9", R"("offset":"end","maxCharacters":50000)") + "]}"));
  ASSERT_TRUE(request.has_value());
  std::vector<std::string> ids;
  for (const auto& id : request->elementIDs) ids.push_back(id.rawValue());
  EXPECT_EQ(ids, (std::vector<std::string>{"0/2", "m", "0/9"}));
  EXPECT_EQ(request->fieldReads[1].maximumCharacters, 12000);
  EXPECT_FALSE(request->fieldReads[1].offset.has_value());
}

}  // namespace
}  // namespace wayfern
