#include "app/computer_use/request_model/computer_keyboard_request.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "app/computer_use/request_model/testing/json_text.hpp"

namespace wayfern {
namespace {

using wayfern::testing::json;
using wayfern::testing::text;

std::string keyboardOutcome(const std::string& arguments) {
  auto decoded = ComputerKeyboardRequest::decode(json(arguments));
  return decoded ? std::string("ok") : text(decoded.error().jsonValue());
}

std::string keyboardBatch(const std::string& actions) { return R"({"windowId":7,"actions":[)" + actions + "]}"; }

std::string repeated(int count, const std::string& action) {
  std::string list;
  for (int index = 0; index < count; ++index) list += (index ? "," : "") + action;
  return list;
}

TEST(ComputerKeyboardRequest, RequestChecks) {
  const std::string press = R"({"operation":"pressKey","key":"a"})";
  const std::pair<std::string, std::string> cases[] = {
      {"5", R"({"error":"expectedObject"})"},
      {R"({"b":1,"a":2})", R"({"error":"unknownFields","fields":["a","b"]})"},
      {R"({"actions":[]})", R"({"error":"missingWindowId"})"},
      {R"({"windowId":"7"})", R"({"error":"invalidWindowId"})"},
      {R"({"windowId":7,"delivery":"Background","actions":[]})", R"({"error":"invalidDelivery"})"},
      {R"({"windowId":7,"delivery":"foreground","actions":[)" + press + "]}", "ok"},
      {R"({"windowId":7})", R"({"error":"missingActions"})"},
      {R"({"windowId":7,"actions":5})", R"({"error":"invalidActionsType"})"},
      {keyboardBatch(""), R"({"actual":0,"error":"invalidActionCount","maximum":16,"minimum":1})"},
      {keyboardBatch(repeated(17, press)), R"({"actual":17,"error":"invalidActionCount","maximum":16,"minimum":1})"},
      {keyboardBatch(repeated(16, press)), "ok"},
  };
  for (const auto& [arguments, expected] : cases) EXPECT_EQ(keyboardOutcome(arguments), expected) << arguments;
}

TEST(ComputerKeyboardRequest, ActionChecks) {
  const std::string invalidAction = R"({"actionIndex":0,"error":"invalidAction"})";
  const auto invalidField = [](const std::string& operation, const std::string& field, const std::string& reason,
                               const std::string& range = "") {
    return R"({"actionIndex":0,"error":"invalidActionFields","invalidFields":[{)" + range + R"("field":")" + field +
           R"(","reason":")" + reason + R"("}],"operation":")" + operation + R"("})";
  };
  std::string text16384(16384, 'a');
  const std::pair<std::string, std::string> cases[] = {
      {R"({"operation":"hold"})", invalidAction},
      {R"([])", invalidAction},
      {R"({"operation":"pressKey","key":"a","modifiers":[]})",
       R"({"actionIndex":0,"error":"invalidActionFields","operation":"pressKey","unexpectedFields":["modifiers"]})"},
      {R"({"operation":"shortcut","modifiers":["command"]})",
       R"({"actionIndex":0,"error":"invalidActionFields","missingFields":["key"],"operation":"shortcut"})"},
      {R"({"operation":"repeatKey","z":1})",
       R"({"actionIndex":0,"error":"invalidActionFields","missingFields":["count","key","modifiers"],"operation":"repeatKey","unexpectedFields":["z"]})"},
      {R"({"operation":"shortcut","key":"s","modifiers":["command","command"]})", invalidField("shortcut", "modifiers", "duplicateValue")},
      {R"({"operation":"shortcut","key":"s","modifiers":[]})", invalidField("shortcut", "modifiers", "invalidValue")},
      {R"({"operation":"shortcut","key":"s","modifiers":"command"})", invalidField("shortcut", "modifiers", "invalidType")},
      {R"({"operation":"shortcut","key":"s","modifiers":["Command"]})", invalidField("shortcut", "modifiers", "invalidValue")},
      {R"({"operation":"shortcut","key":"","modifiers":["command"]})", invalidField("shortcut", "key", "invalidValue")},
      {R"({"operation":"shortcut","key":"s","modifiers":["shift","command"]})", "ok"},
      {R"({"operation":"repeatKey","key":"a","modifiers":[],"count":2})", "ok"},
      {R"({"operation":"repeatKey","key":"a","modifiers":[],"count":4})",
       invalidField("repeatKey", "count", "outOfRange", R"("acceptedRange":{"maximum":3,"minimum":2},)")},
      {R"({"operation":"repeatKey","key":"a","modifiers":[],"count":2.5})", invalidField("repeatKey", "count", "invalidValue")},
      // The modifiers are checked before the count, the count before the key.
      {R"({"operation":"repeatKey","key":"","modifiers":[1],"count":9})", invalidField("repeatKey", "modifiers", "invalidValue")},
      {R"({"operation":"pressKey","key":")" + std::string(32, 'k') + "\"}", "ok"},
      {R"({"operation":"pressKey","key":")" + std::string(33, 'k') + "\"}", invalidField("pressKey", "key", "invalidValue")},
      {R"({"operation":"typeText","text":")" + text16384 + "\"}", "ok"},
      {R"({"operation":"typeText","text":")" + text16384 + "a\"}",
       invalidField("typeText", "text", "outOfRange", R"("acceptedRange":{"maximum":16384,"minimum":1},)")},
      {R"({"operation":"typeText","text":""})", invalidField("typeText", "text", "invalidValue")},
      {R"({"operation":"typeText","text":"a","target":{"x":1,"y":2}})", "ok"},
      {R"({"operation":"typeText","text":"a","target":{"x":1,"y":2,"z":3}})", invalidField("typeText", "target", "invalidValue")},
      {R"({"operation":"typeText","text":"a","target":{"x":1}})", invalidField("typeText", "target", "invalidValue")},
      {R"({"operation":"paste","text":"a","format":"md"})", "ok"},
      {R"({"operation":"paste","text":"a"})", invalidAction},
      {R"({"operation":"paste","text":"a","format":"rtf"})", invalidAction},
      {R"({"operation":"paste","text":"","format":"text"})", invalidAction},
      {R"({"operation":"paste","text":"a","format":"text","key":"x"})", invalidAction},
      {R"({"operation":"paste","text":"a","format":"text","target":[]})", invalidField("paste", "target", "invalidValue")},
  };
  for (const auto& [action, expected] : cases) EXPECT_EQ(keyboardOutcome(keyboardBatch(action)), expected) << action.substr(0, 90);

  // JSON text cannot carry an infinity, but a value built in the process can.
  auto arguments = json(keyboardBatch(R"({"operation":"typeText","text":"a","target":{"x":1,"y":2}})"));
  (*(*arguments.ifObject()->at("actions").ifArray())[0].ifObject()->at("target").ifObject())["x"] =
      foundation::Json(std::numeric_limits<double>::infinity());
  ASSERT_FALSE(ComputerKeyboardRequest::decode(arguments).has_value());
  EXPECT_EQ(text(ComputerKeyboardRequest::decode(arguments).error().jsonValue()), invalidField("typeText", "target", "invalidValue"));
}

TEST(ComputerKeyboardRequest, TextBudgetCountsCharactersAfterEveryActionDecoded) {
  const std::string typed = R"({"operation":"typeText","text":")" + std::string(16384, 'a') + "\"}";
  const std::string pasted = R"({"operation":"paste","text":"b","format":"text"})";
  EXPECT_EQ(keyboardOutcome(keyboardBatch(typed + "," + typed)), "ok");
  EXPECT_EQ(keyboardOutcome(keyboardBatch(typed + "," + typed + "," + pasted)), R"({"error":"textBudgetExceeded"})");
  // Characters, not bytes: 16,384 flags of two scalars each are 16,384 characters.
  std::string flags;
  for (int index = 0; index < 16384; ++index) flags += "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";
  EXPECT_EQ(keyboardOutcome(keyboardBatch(R"({"operation":"typeText","text":")" + flags + "\"}")), "ok");
}

TEST(ComputerKeyboardRequest, DecodedActions) {
  auto request = ComputerKeyboardRequest::decode(json(keyboardBatch(
      R"({"operation":"pressKey","key":"Return"},{"operation":"repeatKey","key":"a","modifiers":["shift"],"count":3,"target":{"x":4,"y":5.5}},)"
      R"({"operation":"typeText","text":"hi","target":{"x":-1,"y":0}},{"operation":"paste","text":"p","format":"html"})")));
  ASSERT_TRUE(request.has_value());
  ASSERT_EQ(request->actions.size(), 4u);
  EXPECT_FALSE(request->delivery.has_value());
  EXPECT_EQ(request->actions[0].kind, ComputerKeyboardAction::Case::press);
  EXPECT_EQ(request->actions[0].count, 1);
  EXPECT_EQ(request->actions[1].kind, ComputerKeyboardAction::Case::targetedPress);
  EXPECT_EQ(request->actions[1].count, 3);
  EXPECT_EQ(request->actions[1].modifiers, std::vector<ComputerKeyboardModifier>{ComputerKeyboardModifier::shift});
  EXPECT_EQ(request->actions[1].focus, (ComputerPointerPoint{4, 5.5}));
  EXPECT_EQ(request->actions[2].kind, ComputerKeyboardAction::Case::targetedText);
  EXPECT_EQ(request->actions[3].kind, ComputerKeyboardAction::Case::paste);
  EXPECT_EQ(request->actions[3].format, ComputerPasteFormat::html);
  EXPECT_FALSE(request->actions[3].focus.has_value());
}

}  // namespace
}  // namespace wayfern
