#include "app/computer_use/request_model/computer_accessibility_request.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/computer_use/request_model/testing/json_text.hpp"

namespace wayfern {
namespace {

using wayfern::testing::json;
using wayfern::testing::text;

// The answer as the model would see it: the failure's object, or "ok".
std::string outcome(const std::string& arguments) {
  auto decoded = ComputerAccessibilityRequest::decode(json(arguments));
  return decoded ? std::string("ok") : text(decoded.error().jsonValue());
}

std::string actions(int count, const std::string& action = R"({"elementId":"e1","operation":"reveal"})") {
  std::string list;
  for (int index = 0; index < count; ++index) list += (index ? "," : "") + action;
  return "[" + list + "]";
}

std::string batch(const std::string& action) { return R"({"windowId":7,"actions":[)" + action + "]}"; }

TEST(ComputerAccessibilityRequest, RequestChecksInOrder) {
  const std::pair<std::string, std::string> cases[] = {
      {"[]", R"({"error":"expectedObject"})"},
      {R"("text")", R"({"error":"expectedObject"})"},
      // Unknown keys first, whatever else is wrong, sorted ascending.
      {R"({"zeta":1,"alpha":2,"windowId":0})", R"({"error":"unknownFields","fields":["alpha","zeta"]})"},
      {R"({"actions":[]})", R"({"error":"missingWindowId"})"},
      {R"({"windowId":0,"actions":[]})", R"({"error":"invalidWindowId"})"},
      {R"({"windowId":4294967296,"actions":[]})", R"({"error":"invalidWindowId"})"},
      {R"({"windowId":-1,"actions":[]})", R"({"error":"invalidWindowId"})"},
      {R"({"windowId":5.5,"actions":[]})", R"({"error":"invalidWindowId"})"},
      {R"({"windowId":7.0,"actions":[]})", R"({"error":"invalidWindowId"})"},
      {R"({"windowId":"7","actions":[]})", R"({"error":"invalidWindowId"})"},
      {R"({"windowId":4294967295,"actions":)" + actions(1) + "}", "ok"},
      {R"({"windowId":7})", R"({"error":"missingActions"})"},
      {R"({"windowId":7,"actions":{}})", R"({"error":"invalidActionsType"})"},
      {R"({"windowId":7,"actions":[]})", R"({"actual":0,"error":"invalidActionCount","maximum":32,"minimum":1})"},
      {R"({"windowId":7,"actions":)" + actions(33) + "}", R"({"actual":33,"error":"invalidActionCount","maximum":32,"minimum":1})"},
      {R"({"windowId":7,"actions":)" + actions(32) + "}", "ok"},
      {R"({"windowId":7,"interActionDelayMs":0,"actions":)" + actions(1) + "}", "ok"},
      {R"({"windowId":7,"interActionDelayMs":400,"actions":)" + actions(1) + "}", "ok"},
      {R"({"windowId":7,"interActionDelayMs":401,"actions":)" + actions(1) + "}",
       R"({"actual":401,"error":"invalidInterActionDelayMs","field":"interActionDelayMs","maximum":400,"minimum":0})"},
      {R"({"windowId":7,"interActionDelayMs":-1,"actions":)" + actions(1) + "}",
       R"({"actual":-1,"error":"invalidInterActionDelayMs","field":"interActionDelayMs","maximum":400,"minimum":0})"},
      {R"({"windowId":7,"interActionDelayMs":"5","actions":)" + actions(1) + "}",
       R"({"error":"invalidInterActionDelayMs","field":"interActionDelayMs","maximum":400,"minimum":0})"},
      // The first bad action decides; later ones are not looked at.
      {R"({"windowId":7,"actions":[{"elementId":"e1","operation":"reveal","value":1},{"elementId":"e1"}]})",
       R"({"actionIndex":0,"error":"invalidActionFields"})"},
      {R"({"windowId":7,"actions":[{"elementId":"e1","operation":"reveal"},{"elementId":"e1"}]})",
       R"({"actionIndex":1,"error":"invalidAction"})"},
  };
  for (const auto& [arguments, expected] : cases) EXPECT_EQ(outcome(arguments), expected) << arguments;
}

TEST(ComputerAccessibilityRequest, ActionChecks) {
  const std::string fields = R"({"actionIndex":0,"error":"invalidActionFields"})";
  const std::string invalid = R"({"actionIndex":0,"error":"invalidAction"})";
  const std::pair<std::string, std::string> cases[] = {
      {"{}", invalid},
      {"[1]", invalid},
      {R"({"elementId":"e1"})", invalid},
      {R"({"elementId":"e1","operation":"press"})", invalid},
      {R"({"elementId":"e1","operation":7})", invalid},
      // Alias texts only: numerals of any script after "e", never a leading zero.
      {R"({"elementId":"e0","operation":"reveal"})", invalid},
      {R"({"elementId":"e01","operation":"reveal"})", invalid},
      {R"({"elementId":"e","operation":"reveal"})", invalid},
      {R"({"elementId":"E7","operation":"reveal"})", invalid},
      {R"({"elementId":"7","operation":"reveal"})", invalid},
      {R"({"elementId":"0/3","operation":"reveal"})", invalid},
      {R"({"elementId":"e7a","operation":"reveal"})", invalid},
      {R"({"elementId":"e120","operation":"reveal"})", "ok"},
      {"{\"elementId\":\"e\xD9\xA3\",\"operation\":\"reveal\"}", "ok"},         // Arabic-Indic three
      {"{\"elementId\":\"e\xE2\x85\xA0\",\"operation\":\"reveal\"}", "ok"},     // Roman numeral one
      {"{\"elementId\":\"e\xD9\xA0\",\"operation\":\"reveal\"}", "ok"},         // Arabic-Indic zero is no "0"
      {R"({"elementId":"e1","operation":"reveal","elementSignature":"x"})", invalid},
      {R"({"elementId":"e1","operation":"reveal","elementReference":"x"})", invalid},
      {R"({"elementId":"e1","operation":"performAction","action":"press"})", "ok"},
      {R"({"elementId":"e1","operation":"performAction","action":"AXpress"})", fields},
      {R"({"elementId":"e1","operation":"performAction","action":"1press"})", fields},
      {R"({"elementId":"e1","operation":"performAction","action":""})", fields},
      {R"({"elementId":"e1","operation":"performAction","action":")" + std::string(127, 'p') + "\"}", fields},
      {R"({"elementId":"e1","operation":"performAction"})", fields},
      {R"({"elementId":"e1","operation":"scrollByPage","direction":"down"})", "ok"},
      {R"({"elementId":"e1","operation":"scrollByPage","direction":"Down"})", fields},
      {R"({"elementId":"e1","operation":"setAttribute","attribute":"AXValue","value":null})",
       R"({"actionIndex":0,"error":"invalidAttributeValue"})"},
      {R"({"elementId":"e1","operation":"setAttribute","attribute":"AX","value":1})", fields},
      {R"({"elementId":"e1","operation":"setAttribute","attribute":"AXFo-o","value":1})", fields},
      {R"({"elementId":"e1","operation":"setAttribute","attribute":"AX)" + std::string(127, 'a') + R"(","value":1})", fields},
      {R"({"elementId":"e1","operation":"setAttribute","attribute":"AX)" + std::string(126, 'a') + R"(","value":1})", "ok"},
      {R"({"elementId":"e1","operation":"setValue","value":null})", fields},
      {R"({"elementId":"e1","operation":"setValue","value":{"width":3,"height":-1}})", fields},
      {R"({"elementId":"e1","operation":"setValue","value":{"location":2,"length":1.0}})", fields},
      {R"({"elementId":"e1","operation":"setValue","value":{"x":1.5,"y":2}})", "ok"},
      {R"({"elementId":"e1","operation":"setValue","attribute":"AXValue","value":1})", fields},
      {R"({"elementId":"e1","operation":"selectText","text":"Hello"})", "ok"},
      {R"({"elementId":"e1","operation":"selectText"})", fields},
      {R"({"elementId":"e1","operation":"selectText","text":"a","selectionType":"cursorBefore"})", fields},
      {R"({"elementId":"e1","operation":"selectText","text":"a","note":"x"})", fields},
  };
  for (const auto& [action, expected] : cases) EXPECT_EQ(outcome(batch(action)), expected) << action;
}

TEST(ComputerAccessibilityRequest, DecodedFields) {
  auto request = ComputerAccessibilityRequest::decode(json(
      R"({"windowId":9,"actions":[{"elementId":"e3","operation":"setValue","value":"hi"},)"
      R"({"elementId":"e4","operation":"performAction","action":"AXPress"},)"
      R"({"elementId":"e5","operation":"selectText","text":"b","prefix":"","selectionType":"cursor_after"}]})"));
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->windowID, 9u);
  EXPECT_EQ(request->interActionDelayMilliseconds, 400);
  ASSERT_EQ(request->actions.size(), 3u);
  const auto& write = request->actions[0];
  EXPECT_EQ(write.target, ComputerAccessibilityActionTarget{ComputerAccessibilityActionTarget::Alias{"e3"}});
  EXPECT_EQ(write.attributeName, "AXValue");
  EXPECT_EQ(write.value, ComputerAccessibilityAttributeValue(std::string("hi")));
  EXPECT_EQ(write.value->valueType(), ComputerAccessibilityValueType::string);
  EXPECT_FALSE(write.actionName.has_value());
  EXPECT_EQ(request->actions[1].actionName->modelValue(), "press");
  const auto& selection = request->actions[2].textSelection;
  ASSERT_TRUE(selection.has_value());
  EXPECT_EQ(selection->prefix, "");
  EXPECT_FALSE(selection->suffix.has_value());
  EXPECT_EQ(selection->kind, ComputerTextSelection::Kind::cursor_after);
}

}  // namespace
}  // namespace wayfern
